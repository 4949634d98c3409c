#include "composer/body_area.h"

#include "composer/message_line_end.h"
#include "composer/spell_checker.h"
#include "composer/spelling_highlighter.h"

#include <QTextBlock>
#include <QTextCursor>

BodyArea::BodyArea(int maxLength, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLength(maxLength)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { keepWithinLimit(position, added); });
    new SpellingHighlighter(document(), SpellChecker::french());
}

QString BodyArea::text() const
{
    return toPlainText().replace(u'\n', kMessageLineEnd);
}

void BodyArea::setText(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    m_settingText = true;
    setPlainText(lines);
    m_settingText = false;
}

void BodyArea::keepWithinLimit(int position, int added)
{
    // The document counts one paragraph end more than its text holds.
    const int excess = document()->characterCount() - 1 - m_maxLength;
    if (m_settingText || excess <= 0 || added <= 0)
        return;
    QTextCursor cursor(document());
    const int end = position + added;
    cursor.setPosition(end - std::min(excess, added));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
