#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quotedprintable {

// The text as RFC 2047 encoded words in UTF-8 with the "Q" encoding, each at most 75 characters, separated by
// blanks (readers join adjacent words and drop the blanks between them); a character is never split between
// two words. Only letters, digits and "!*+-/" stay as they are: blanks, "?", "=", "_", quotes and line breaks
// are encoded, so that nothing in the text ends the word, the quoted parameter or the header line it is in.
// The empty text gives the empty text.
QString encodedWords(const QString &text);

// The quoted-printable body encoding (RFC 2045, 6.7) of a text with CR LF line ends: its line breaks kept, every
// line cut by soft line breaks to at most 76 characters, "=", bytes outside printable ASCII and blanks before a
// line break encoded.
QByteArray encodeBody(const QByteArray &crlfText);

} // namespace quotedprintable
