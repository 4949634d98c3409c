#pragma once

#include <QTextBrowser>

// The HTML view of a reading window. It shows the HTML it is given and nothing else: it loads no resource
// (no image, no style sheet, nothing from the network or the disk) and follows no link by itself; a clicked
// link is only reported through anchorClicked.
class MessageView : public QTextBrowser
{
public:
    explicit MessageView(QWidget *parent = nullptr);

    // The view's kit call: the HTML text, and a base address that stays unused since nothing is loaded.
    void LoadHTMLStringMBS(const QString &html, const QString &baseUrl);

    QVariant loadResource(int type, const QUrl &name) override;
};
