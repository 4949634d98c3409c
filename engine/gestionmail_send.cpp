// The send run, as far as the engine takes it: the outbox window closes and the first queued entry becomes
// the message being sent. Building the entry's messages and handing them to the SMTP client come with the
// client's send run, here.
#include "engine/gestionmail.h"

#include "engine/userfolder.h"
#include "engine/window_views.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"

void gestionmail::LancerTX()
{
    if (FolderWindowView *outbox = fclasseurwindow[userfolder::kOutbox])
        outbox->Close();
    if (fpop->fReceiveInProgress || fsmtp->fSendnProgress)
        return;
    const std::optional<SqlRows> queued = fdb.select(QStringLiteral("select * from messages where classeur=?"),
                                                     {userfolder::folderName(userfolder::kOutbox)});
    if (!queued || queued->isEmpty())
        return;
    fcurrenttxmessage = queued->value(0, QStringLiteral("dossier")).toString();
}
