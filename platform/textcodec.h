#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The byte encodings of the client's stored texts: message files are Windows-1252, paths in the
// preferences file and exported texts are Mac OS Roman, some peers send ISO-8859-1. Header lines of received mail
// are UTF-8 when their bytes are valid UTF-8 (many mailers write it raw), Windows-1252 otherwise.
enum class TextEncoding { Windows1252, MacRoman, Latin1, Utf8OrWindows1252 };

namespace textcodec {

QString decode(const QByteArray &bytes, TextEncoding encoding);
// Characters the encoding cannot hold become "?".
QByteArray encode(const QString &text, TextEncoding encoding);

// Bytes read in the character set that an Internet name gives ("iso-8859-1", "utf-8", "windows-1252"...);
// nothing when no character set of that name exists.
std::optional<QString> decodeNamed(const QByteArray &bytes, const QByteArray &charsetName);

} // namespace textcodec
