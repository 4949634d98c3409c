#pragma once

#include <QString>

// "zelmora-a.txt" in the folder that holds the key folder: one line, without a line end, that tells programs
// outside this one whether a collection is running ("Releve en cours") or how many messages the last one
// brought in ("NbMessage=" and the count).
namespace StatusFile {

inline constexpr int kCollecting = -1;

// Nothing happens when the folder does not exist. False when the file could not be written; the collection
// goes on regardless, since only outside readers depend on the file.
bool write(const QString &folderPath, int receivedCount);
void remove(const QString &folderPath);

} // namespace StatusFile
