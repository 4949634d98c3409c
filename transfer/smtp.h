#pragma once

#include "platform/smtpsocket.h"

class SendHost;

// The SMTP client of the send run: one object sends the forms of one outbox entry over one connection
// (LancerTX fills its queue and starts it); the engine replaces it by a new one after each sent entry.
//
// An entry counts as sent only when the server took every one of its forms: a refused form, a session that
// ends early or a certificate that does not verify leaves the entry in the outbox, tells the user why, and
// ends the send so that the next run may start.
class smtp : public SMTPSocket
{
    Q_OBJECT

public:
    smtp(SendHost &host, const Clock &clock, QObject *parent = nullptr);

    // True from the start of a send until it ends; no transfer run starts meanwhile.
    bool fSendnProgress = false;

private:
    void ServerError(int code, const QString &reply, const OutgoingMail &message);
    void MailSent();
    void SessionFailed(SMTPSocket::Failure failure, const QString &detail);
    void endSend();

    SendHost &m_host;
    // A form of this send was refused.
    bool m_refused = false;
};
