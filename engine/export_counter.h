#pragma once

#include <QString>

// The export counter file "zelmcnt.txt": despite its name, one 32-bit integer and no text, the next counter
// value, written by the preferences file's stream layer.
namespace ExportCounterFile {

// The integer at the start of the file; 0 when the file is missing or too short to hold one.
qint32 read(const QString &path);
// Replaces the file whole; false when it could not be written.
bool write(const QString &path, qint32 value);

} // namespace ExportCounterFile
