#pragma once

#include <QString>
#include <QStringView>

// What a mail server sends is shown to the user (a status line, a box) and kept for a while: whatever its length,
// only its start, as a person reads it.
namespace servertext {

// At most this many characters of a server's line are shown.
inline constexpr qsizetype kReadableChars = 120;

// The start of a server's line (at most kReadableChars characters, "…" after the cut), control characters as "?".
QString readable(QStringView line);

} // namespace servertext
