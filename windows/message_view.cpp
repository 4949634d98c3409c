#include "windows/message_view.h"

MessageView::MessageView(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // The message keeps its own line breaks and blanks, and a long paragraph wraps at the view's width instead
    // of running on behind a horizontal scroll bar.
    document()->setDefaultStyleSheet(QStringLiteral("pre { white-space: pre-wrap; }"));
}

void MessageView::LoadHTMLStringMBS(const QString &html, const QString &)
{
    setHtml(html);
}

QVariant MessageView::loadResource(int, const QUrl &)
{
    return {};
}
