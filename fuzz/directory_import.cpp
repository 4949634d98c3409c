// The import of the network's user directory into a fresh address book.
#include "addressbook/directory_import.h"
#include "addressbook/gestionphone.h"
#include "fuzz_qt.h"
#include "platform/testing/recordinguiservices.h"
#include "temp_dir.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const zeltest::TempDir folder;
    std::filesystem::remove(folder.path() / "adresse2.rdb");
    RecordingUiServices ui;
    gestionphone store(ui);
    if (store.InitCreate(QString::fromStdString(folder.path().string())) != 0)
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    DirectoryImport(store).run(source);
    return 0;
}
