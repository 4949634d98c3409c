#pragma once

#include <QString>
#include <QStringView>

// Where the words to check lie in a paragraph. Words run through letters, with apostrophes and hyphens inside
// ("l'analyse", "peut-être"); words that touch a digit, and e-mail and web addresses, are not checked. Each
// blank-separated piece is read on its own, so a change is checked again piece by piece.
namespace spelling {

bool continuesWord(const QString &text, qsizetype i);
bool isAddress(QStringView piece);
bool touchesDigit(const QString &text, qsizetype begin, qsizetype end);

// The start of the blank-separated piece that holds or ends at position, and the end of the one that holds or
// begins at it.
qsizetype pieceStart(const QString &text, qsizetype position);
qsizetype pieceEnd(const QString &text, qsizetype position);

// Calls found(begin, end) for each word to check in text[from, to), from and to lying between pieces.
template <typename Found>
void forEachWord(const QString &text, qsizetype from, qsizetype to, Found found)
{
    qsizetype i = from;
    while (i < to) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        const qsizetype end = pieceEnd(text, i);
        if (isAddress(QStringView(text).mid(i, end - i))) {
            i = end;
            continue;
        }
        while (i < end) {
            if (!text.at(i).isLetter()) {
                ++i;
                continue;
            }
            const qsizetype begin = i;
            while (i < end && continuesWord(text, i))
                ++i;
            if (!touchesDigit(text, begin, i))
                found(begin, i);
        }
    }
}

struct Word
{
    qsizetype begin = 0;
    qsizetype end = 0;
    bool isEmpty() const { return begin == end; }
};

// The word to check under position (a position just after its last letter counts), or an empty one.
Word wordAt(const QString &text, qsizetype position);

} // namespace spelling
