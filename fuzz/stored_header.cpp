// The stored header reader of a received message's source, and its "Date" reader. The first byte picks the
// folder (inbox, outbox, sent, trash), which decides whose name lists the message.
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "fuzz_qt.h"
#include "temp_dir.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    ensureQtApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static EngineWorld *const world = new EngineWorld;
    static gestionmail *const engine = new gestionmail(world->services());
    static const zeltest::TempDir folder;
    if (size == 0)
        return 0;
    const int folderNumber = 1 + data[0] % userfolder::kFolderCount;
    const char *source = reinterpret_cast<const char *>(data) + 1;
    const std::streamsize length = static_cast<std::streamsize>(size - 1);

    // The directory name begins with the day the message came, which stands in for a missing date.
    const std::filesystem::path message = folder.path() / "20120203-101112-1000";
    std::filesystem::create_directories(message);
    std::ofstream(message / "brut.txt", std::ios::binary | std::ios::trunc).write(source, length);

    QString dest;
    QString subject;
    QString cc;
    QString bcc;
    int type = 0;
    QDate day;
    engine->readBrutheader(QString::fromStdString(message.string()), folderNumber, dest, subject, cc, bcc, type, day);
    gestionmail::Myparsedate(QString::fromLatin1(source, length), day);
    return 0;
}
