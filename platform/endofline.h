#pragma once

#include <QString>
#include <QStringList>

// The line end the client writes into its own texts (status file, patient header, export markers, the reading
// window's display text): CR LF, named here once.
inline constexpr char kEndOfLine[] = "\r\n";

// Texts reach the client with every kind of line end: CR LF from mail, LF from decryption, CR from older
// programs. Every reader accepts the three alike.
namespace endofline {

// Length of the line end at pos (2 for CR LF, 1 for CR or LF alone); 0 when none begins there.
qsizetype lengthAt(const QString &text, qsizetype pos);

// Position of the first line end at or after from; -1 when there is none.
qsizetype next(const QString &text, qsizetype from);

// The lines of a text, cut at each line end; a text that ends with a line end gives an empty last line.
QStringList split(const QString &text);

} // namespace endofline
