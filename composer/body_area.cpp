/*
 * Wraps a QPlainTextEdit whose document holds LF line ends: text() turns them into kMessageLineEnd
 * on the way out, and setText turns CR and CR LF into LF on the way in. Every contents change runs
 * keepWithinLimit, which trims only the run just added. setText lifts the limit for one whole
 * replacement through m_settingText. The highlighter and the context menu share the one French
 * checker held by reference.
 */
#include "composer/body_area.h"

#include "composer/message_line_end.h"
#include "composer/spell_checker.h"
#include "composer/spelling_highlighter.h"
#include "composer/spelling_words.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>

namespace {

// Caps the replacement entries: a word with eight suggestions still shows only the first five.
constexpr int kMostSuggestions = 5;

} // namespace

BodyArea::BodyArea(int maxLength, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_checker(SpellChecker::french())
    , m_maxLength(maxLength)
{
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Only the added count is passed on, since a removal can never break the limit.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { keepWithinLimit(position, added); });
    new SpellingHighlighter(document(), m_checker);
}

QString BodyArea::text() const
{
    // QPlainTextEdit joins paragraphs with LF, so a two-line body "a", "b" comes back as a, CR, b.
    return toPlainText().replace(u'\n', kMessageLineEnd);
}

void BodyArea::setText(const QString &text)
{
    QString lines = text;
    // CR LF must become LF before lone CRs do, or each CR LF would turn into two line breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // Without the flag, keepWithinLimit would cut a loaded text that is longer than the limit.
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
    // Removes the tail of the added run, never more than was added: with a limit of 10, 8
    // characters held and 5 pasted at 3, excess is 14 - 1 - 10 = 3 and positions 5 to 8 go; that
    // removal re-enters with added 0 and returns.
    cursor.setPosition(end - std::min(excess, added));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void BodyArea::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    const QTextCursor clicked = cursorForPosition(event->pos());
    const QTextBlock block = clicked.block();
    const QString paragraph = block.text();
    const spelling::Word word = spelling::wordAt(paragraph, clicked.positionInBlock());
    const QString misspelled = paragraph.mid(word.begin, word.end - word.begin);
    if (!word.isEmpty() && !m_checker.isCorrect(misspelled)) {
        // Entries go before the first standard action; on an empty menu this is null and they are
        // appended.
        QAction *first = menu->actions().value(0);
        const int begin = block.position() + static_cast<int>(word.begin);
        const int end = block.position() + static_cast<int>(word.end);
        for (const QString &suggestion : m_checker.suggestions(misspelled, kMostSuggestions)) {
            auto replace = new QAction(suggestion, menu.get());
            connect(replace, &QAction::triggered, this, [this, begin, end, suggestion] {
                QTextCursor cursor(document());
                cursor.setPosition(begin);
                cursor.setPosition(end, QTextCursor::KeepAnchor);
                cursor.insertText(suggestion);
            });
            menu->insertAction(first, replace);
        }
        auto add = new QAction(QStringLiteral("Ajouter au dictionnaire"), menu.get());
        connect(add, &QAction::triggered, this, [this, misspelled] {
            if (!m_checker.addWord(misspelled) && tellUser)
                tellUser(QString::fromUtf8("Le mot « %1 » n'a pas pu être enregistré dans votre dictionnaire "
                                           "personnel (%2) : il ne sera reconnu que jusqu'à la fermeture du "
                                           "programme.")
                             .arg(misspelled, m_checker.personalWords()));
        });
        menu->insertAction(first, add);
        menu->insertSeparator(first);
    }
    menu->exec(event->globalPos());
}
