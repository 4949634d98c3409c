#include "windows/message_view.h"

MessageView::MessageView(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
}

void MessageView::LoadHTMLStringMBS(const QString &html, const QString &)
{
    setHtml(html);
}

QVariant MessageView::loadResource(int, const QUrl &)
{
    return {};
}
