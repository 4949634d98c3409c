/*
 * Reads and writes the counter through the preferences field stream, so its bytes are laid out as
 * FieldReader and FieldWriter lay out one 32-bit integer.
 */
#include "engine/export_counter.h"

#include "engine/prefs_stream.h"
#include "platform/files.h"

namespace ExportCounterFile {

qint32 read(const QString &path)
{
    const auto bytes = files::readAll(path);
    if (!bytes)
        return 0;
    PrefsFile::FieldReader reader(*bytes);
    return reader.int32();
}

bool write(const QString &path, qint32 value)
{
    PrefsFile::FieldWriter writer;
    writer.int32(value);
    return files::replaceWhole(path, writer.result());
}

} // namespace ExportCounterFile
