/*
 * Builds message ids from a date-time and a counter, and makes the matching directory, retrying
 * with the next counter while the name is taken.
 */
#include "engine/messageid.h"

#include "platform/texthelpers.h"

#include <QDir>
#include <QFileInfo>

namespace messageid {

QString format(const QDateTime &when, int counter)
{
    const QDate date = when.date();
    const QTime time = when.time();
    return TextHelpers::mystr(date.year()) + TextHelpers::mystr(date.month()) + TextHelpers::mystr(date.day())
           + u'-' + TextHelpers::mystr(time.hour()) + TextHelpers::mystr(time.minute())
           + TextHelpers::mystr(time.second()) + u'-' + QString::number(counter);
}

QString createDirectory(const QString &folderDir, const QDateTime &when, int &counter)
{
    QDir folder(folderDir);
    // An empty path is refused here, because a QDir of an empty string is the current directory.
    if (folderDir.isEmpty() || !folder.exists())
        return {};
    for (;;) {
        const QString id = format(when, counter);
        ++counter;
        // mkdir fails both on a clash and when the folder refuses entries; an existing entry of
        // that name tells the two apart, and only a clash loops.
        if (folder.mkdir(id))
            return id;
        if (!QFileInfo::exists(folder.filePath(id)))
            return {}; // not a clash: the folder refuses new entries
    }
}

} // namespace messageid
