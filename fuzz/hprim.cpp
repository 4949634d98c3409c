// A patient (HPRIM) header: split off the front of a message text, then read field by field.
#include "engine/hprim.h"
#include "fuzz_qt.h"
#include "platform/texthelpers.h"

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
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString header;
    QString body;
    TextHelpers::extracthprim(text, header, body);
    hprim().LoadFromtexte(text);
    return 0;
}
