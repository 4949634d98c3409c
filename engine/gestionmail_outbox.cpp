// The end of an outbox entry's life: sent, it moves to the sent folder; abandoned, it goes to the Trash.
#include "engine/gestionmail.h"

#include "engine/app_services.h"
#include "engine/sent_forms.h"
#include "engine/userfolder.h"
#include "platform/uiservices.h"
#include "platform/files.h"
#include "transfer/smtp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool gestionmail::MessageSent()
{
    if (!move1message(userfolder::kOutbox, userfolder::kSent, fcurrenttxmessage))
        return false;
    // A sent message keeps no record of its forms: moved back to the outbox, it would go whole again.
    QFile::remove(QDir(messageDirectory(userfolder::kSent, fcurrenttxmessage)).filePath(QLatin1String(sentforms::kFile)));
    return true;
}

void gestionmail::cleanoutbasket()
{
    const QString outbox = fclasseurs[userfolder::kOutbox];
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
