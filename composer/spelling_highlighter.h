#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class SpellChecker;

// Underlines the words of a text that the spell checker does not know, as the text is typed (see
// spelling_words.h for what a word is). A paragraph is checked whole once, when it is loaded or the dictionary
// changes; after that a keystroke checks again only the words around what changed, so that typing in one
// paragraph of a whole letter costs no more than in a short one.
class SpellingHighlighter : public QSyntaxHighlighter
{
public:
    SpellingHighlighter(QTextDocument *document, const SpellChecker &checker);

    // The look of a misspelled word.
    static QTextCharFormat misspelledFormat();

protected:
    void highlightBlock(const QString &text) override;

private:
    const SpellChecker &m_checker;
    QTextCharFormat m_misspelled;
};
