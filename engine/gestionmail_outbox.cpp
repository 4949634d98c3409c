// The end of an outbox entry's life: sent, it moves to the sent folder; abandoned, it goes to the Trash.
#include "engine/gestionmail.h"

#include "engine/app_services.h"
#include "engine/userfolder.h"
#include "platform/uiservices.h"
#include "platform/files.h"
#include "transfer/smtp.h"

#include <QFileInfo>

#include <utility>

void gestionmail::MessageSent()
{
    const bool moved = move1message(userfolder::kOutbox, userfolder::kSent, fcurrenttxmessage);
    m_app.statusball(false);
    m_app.statusmessage(QString());
    // The client that reported the mail sent is still inside its own event: it is kept until the next
    // replacement rather than destroyed under its caller.
    m_reportingSmtp = std::exchange(fsmtp, newSmtpClient());
    // An entry that stayed in the outbox would be the next one sent, and sent again after that.
    if (!moved) {
        m_ui.messageBox(QString::fromUtf8("Le message %1 a été envoyé mais n'a pas pu être rangé dans les messages "
                                          "envoyés : il reste dans les messages en attente. L'envoi des messages "
                                          "suivants est arrêté pour qu'il ne parte pas une seconde fois.")
                            .arg(fcurrenttxmessage));
        return;
    }
    LancerTX();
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
