// A message's read status file.
#include "engine/gestionmail.h"
#include "fuzz_qt.h"
#include "temp_dir.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // It is static: a single folder serves the whole process. Each input replaces statut.dat
    // whole, so no bytes of an earlier input stay in it.
    static const zeltest::TempDir message;
    std::ofstream(message.path() / "statut.dat", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    gestionmail::readstatus(QString::fromStdString(message.path().string()));
    return 0;
}
