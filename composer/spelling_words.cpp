/*
 * Character tests and piece bounds that forEachWord and wordAt build on. A piece is a run of
 * non-blank characters, and words are only found inside one.
 */
#include "composer/spelling_words.h"

namespace spelling {

namespace {

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'’';
}

} // namespace

// A letter, or an apostrophe or a hyphen between two letters.
bool continuesWord(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isLetter())
        return true;
    // A trailing apostrophe or hyphen ends the word instead: "peut-être" is one word, but in
    // "peut-" the word is "peut", and "l'" before a blank gives "l".
    return (isApostrophe(c) || c == u'-') && i + 1 < text.size() && text.at(i + 1).isLetter();
}

bool isAddress(QStringView piece)
{
    return piece.contains(u'@') || piece.contains(QLatin1String("://"))
           || piece.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

bool touchesDigit(const QString &text, qsizetype begin, qsizetype end)
{
    return (begin > 0 && text.at(begin - 1).isDigit()) || (end < text.size() && text.at(end).isDigit());
}

qsizetype pieceStart(const QString &text, qsizetype position)
{
    while (position > 0 && !text.at(position - 1).isSpace())
        --position;
    return position;
}

qsizetype pieceEnd(const QString &text, qsizetype position)
{
    while (position < text.size() && !text.at(position).isSpace())
        ++position;
    return position;
}

Word wordAt(const QString &text, qsizetype position)
{
    Word under;
    // Only the piece around position is scanned, and the last word whose span includes position
    // wins; with position right after "ab", that word is still found.
    forEachWord(text, pieceStart(text, position), pieceEnd(text, position), [&](qsizetype begin, qsizetype end) {
        if (begin <= position && position <= end)
            under = {begin, end};
    });
    return under;
}

} // namespace spelling
