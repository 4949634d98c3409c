/*
 * Reads and writes the accepted forms as UTF-8 lines in the entry directory's kFile.
 */
#include "engine/sent_forms.h"

#include "platform/files.h"

#include <QDir>

namespace sentforms {

QStringList read(const QString &messageDir)
{
    const std::optional<QByteArray> bytes = files::readAll(QDir(messageDir).filePath(QLatin1String(kFile)));
    if (!bytes)
        return {};
    // Empty lines are skipped, so the trailing newline that write adds never yields an empty mode.
    return QString::fromUtf8(*bytes).split(u'\n', Qt::SkipEmptyParts);
}

bool write(const QString &messageDir, const QStringList &modes)
{
    return files::replaceWhole(QDir(messageDir).filePath(QLatin1String(kFile)), (modes.join(u'\n') + u'\n').toUtf8());
}

} // namespace sentforms
