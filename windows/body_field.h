#pragma once

#include <QPlainTextEdit>

// A text area that gives its text back exactly as it was set, line ends included: a text field of the
// platform keeps CR and CR LF as they are, Qt's text documents would turn them into paragraphs.
class BodyField : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

    void setText(const QString &text);
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
