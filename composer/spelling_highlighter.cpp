#include "composer/spelling_highlighter.h"

#include "composer/spell_checker.h"

namespace {

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'’';
}

// A letter, or an apostrophe or a hyphen between two letters ("l'analyse", "peut-être").
bool continuesWord(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isLetter())
        return true;
    return (isApostrophe(c) || c == u'-') && i + 1 < text.size() && text.at(i + 1).isLetter();
}

// A blank-separated piece that is an e-mail or web address, to be left alone.
bool isAddress(QStringView piece)
{
    return piece.contains(u'@') || piece.contains(QLatin1String("://"))
           || piece.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

bool touchesDigit(const QString &text, qsizetype begin, qsizetype end)
{
    return (begin > 0 && text.at(begin - 1).isDigit()) || (end < text.size() && text.at(end).isDigit());
}

} // namespace

SpellingHighlighter::SpellingHighlighter(QTextDocument *document, const SpellChecker &checker)
    : QSyntaxHighlighter(document)
    , m_checker(checker)
    , m_misspelled(misspelledFormat())
{
}

QTextCharFormat SpellingHighlighter::misspelledFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

void SpellingHighlighter::highlightBlock(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        qsizetype pieceEnd = i;
        while (pieceEnd < text.size() && !text.at(pieceEnd).isSpace())
            ++pieceEnd;
        if (isAddress(QStringView(text).mid(i, pieceEnd - i))) {
            i = pieceEnd;
            continue;
        }
        while (i < pieceEnd) {
            if (!text.at(i).isLetter()) {
                ++i;
                continue;
            }
            const qsizetype begin = i;
            while (i < pieceEnd && continuesWord(text, i))
                ++i;
            if (!touchesDigit(text, begin, i) && !m_checker.isCorrect(QStringView(text).mid(begin, i - begin)))
                setFormat(static_cast<int>(begin), static_cast<int>(i - begin), m_misspelled);
        }
    }
}
