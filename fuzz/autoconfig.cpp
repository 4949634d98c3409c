// The configuration service's reply, read as the Preferences window reads it.
#include "fuzz_qt.h"
#include "prefs/autoconfig.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AutoConfigReply::read(QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)))
        .answered();
    return 0;
}
