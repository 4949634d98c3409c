// The preferences file as read at start-up.
#include "engine/prefs_file.h"
#include "fuzz_qt.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // What was read must write back: the next start reads that.
    PrefsFile::parse(PrefsFile::serialize(PrefsFile::parse(bytes)));
    return 0;
}
