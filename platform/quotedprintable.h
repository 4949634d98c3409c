#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quotedprintable {

// The text as RFC 2047 encoded words with the "Q" encoding, in ISO-8859-1 when every character fits it, else in
// UTF-8; each word at most 75 characters, separated by blanks (readers join adjacent words and drop the blanks
// between them); a character is never split between two words, and every character of the text, blanks
// included, is inside a word. Only letters, digits and "!*+-/" stay as they are: blanks ("=20"), "?", "=",
// "_", quotes and line breaks are encoded, so that nothing in the text ends the word, the quoted parameter or
// the header line it is in, and readers that take "_" as a blank and readers that keep it read the same text.
// The empty text gives the empty text.
QString encodedWords(const QString &text);

// The quoted-printable body encoding (RFC 2045, 6.7) of a text with CR LF line ends: its line breaks kept, every
// line cut by soft line breaks to at most 76 characters, "=", bytes outside printable ASCII and blanks before a
// line break encoded.
QByteArray encodeBody(const QByteArray &crlfText);

} // namespace quotedprintable
