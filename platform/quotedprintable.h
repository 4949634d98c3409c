#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quotedprintable {

// The longest header line that holds an encoded word (RFC 2047, 2).
constexpr qsizetype kEncodedWordLine = 76;

// The text as RFC 2047 encoded words with the "Q" encoding, in ISO-8859-1 when every character fits it, else in
// UTF-8, separated by blanks (readers join adjacent words and drop the blanks between them); a character is never
// split between two words, and every character of the text, blanks included, is inside a word.
// Each word is at most 75 characters and short enough for the header line it goes on to stay within 76: `lead`
// characters stand before the first word on its line (a field's name, a parameter's), each later word starts a
// folded line after one blank, and any word may be followed by `trail` characters (a closing quote).
// Only letters, digits and "!*+-/" stay as they are: blanks ("=20"), "?", "=", "_", quotes and line breaks are
// encoded, so that nothing in the text ends the word, the quoted parameter or the header line it is in, and
// readers that take "_" as a blank and readers that keep it read the same text. The empty text gives the empty
// text.
QString encodedWords(const QString &text, qsizetype lead = 1, qsizetype trail = 0);

// The quoted-printable body encoding (RFC 2045, 6.7) of a text with CR LF line ends: its line breaks kept, every
// line cut by soft line breaks to at most 76 characters, "=", bytes outside printable ASCII and blanks before a
// line break encoded.
QByteArray encodeBody(const QByteArray &crlfText);

} // namespace quotedprintable
