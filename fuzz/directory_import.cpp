// The import of the network's user directory into an empty address book.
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
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One book for the process, emptied before each input: opening a database per input would cost more
    // than the import.
    static const zeltest::TempDir folder;
    static RecordingUiServices ui;
    static gestionphone *const store = [] {
        auto *opened = new gestionphone(ui);
        if (opened->InitCreate(QString::fromStdString(folder.path().string())) != 0)
            std::abort();
        return opened;
    }();
    if (!store->fdb.execute(QStringLiteral("delete from adresses")) || !store->fdb.commit())
        std::abort();

    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    DirectoryImport(*store).run(source);
    return 0;
}
