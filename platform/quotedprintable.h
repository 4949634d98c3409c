#pragma once

#include <QByteArray>

namespace quotedprintable {

// The quoted-printable encoding of RFC 2045 (section 6.7) for text that must stay on one header line: the
// printable characters other than "=" as they are, blanks as they are except at the end, every other byte
// as "=" and two upper-case hexadecimal digits. Line breaks are encoded too (=0D, =0A) and no soft line break
// is added, so that nothing in the text can end the header line it is written into.
QByteArray encodeOneLine(const QByteArray &bytes);

} // namespace quotedprintable
