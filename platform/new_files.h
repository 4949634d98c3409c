#pragma once

#include "platform/files.h"

#include <QByteArray>
#include <QString>

// Files written into a folder that others read (the export folder): the name never chooses where the file goes,
// and a file appears whole or not at all.
namespace files {

// The usable file name in a received name: the text after its last "/", without control characters; the
// empty text when nothing usable is left ("", ".", "..").
QString safeLeafName(const QString &received);

// Writes bytes as a new file of folder under name (a safe leaf name) or, when that name is taken, under the name
// with the first free counter in front of its extension ("resutext100-1.txt", "-2"...). A name longer than the
// file system takes (255 bytes) loses the end of its stem and keeps its extension. The file is written under a
// temporary name and renamed, so it never appears half-written, and no existing entry (file, folder or link) is
// replaced. The path written, or the empty text when nothing could be written.
QString writeNewFile(const QString &folder, const QString &name, const QByteArray &bytes,
                     Durability durability = Durability::Now);

// The name with every character that some file systems refuse in a name (a FAT disk, a network share:
// ? * : < > | " \) replaced by "_".
QString portableName(const QString &name);

// What writeReceivedFile did. NameRefused: the folder took the bytes, but under no form of the name; NotWritten: it
// took no new file, or had no room for one.
enum class ReceivedFile { Written, NameRefused, NotWritten };

// Writes bytes as a new file of folder under a name received from outside (a safe leaf name), as writeNewFile does.
// A name that the folder's file system refuses is tried again as its portable name (portableName).
ReceivedFile writeReceivedFile(const QString &folder, const QString &name, const QByteArray &bytes,
                               Durability durability = Durability::Now);

// Writes bytes as the file of folder under name (a safe leaf name), replacing a file of that name in one step:
// the bytes go to a temporary file that is then renamed over it, so a reader sees the old file or the new one,
// never a part. A link of that name is replaced, not followed; a folder of that name is left alone. The path
// written, or the empty text when nothing could be written.
QString replaceFile(const QString &folder, const QString &name, const QByteArray &bytes);

} // namespace files
