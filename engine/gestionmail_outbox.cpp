#include "engine/gestionmail.h"

#include "platform/files.h"

#include <QFileInfo>

void gestionmail::cleanoutbasket()
{
    const QString outbox = fclasseurs[2];
    if (outbox.isEmpty())
        return;
    const QStringList entries = files::entriesSortedByName(outbox);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString entry = outbox + QLatin1Char('/') + *it;
        // Queued mail has its "corps.txt"; a directory without one was opened in a composer and never sent.
        if (QFileInfo(entry).isDir() && !QFileInfo::exists(entry + QLatin1String("/corps.txt")))
            files::moveToTrash(entry);
    }
}
