#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class SpellChecker;

// Underlines the words of a text that the spell checker does not know, as the text is typed. Each paragraph
// is checked on its own when it changes, so a long body costs only the paragraph being typed in. Words run
// through letters, with apostrophes and hyphens inside; words that touch a digit, and e-mail and web
// addresses, are not checked.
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
