#include "engine/status_file.h"

#include "platform/files.h"

#include <QDir>
#include <QFile>

namespace {

const QString kFileName = QStringLiteral("zelmora-a.txt");

} // namespace

namespace StatusFile {

bool write(const QString &folderPath, int receivedCount)
{
    const QDir folder(folderPath);
    if (folderPath.isEmpty() || !folder.exists())
        return true;
    const QByteArray line = receivedCount == kCollecting ? QByteArrayLiteral("Releve en cours")
                                                         : "NbMessage=" + QByteArray::number(receivedCount);
    // Replaced through a renamed temporary file, so an outside reader never sees a half-written line.
    return files::replaceWhole(folder.filePath(kFileName), line);
}

void remove(const QString &folderPath)
{
    const QDir folder(folderPath);
    if (!folderPath.isEmpty() && folder.exists())
        QFile::remove(folder.filePath(kFileName));
}

} // namespace StatusFile
