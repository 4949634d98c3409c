#pragma once

#include "platform/smtpsocket.h"

#include <QList>
#include <QStringList>

class SendHost;

// The SMTP client of a send run: one object sends every queued outbox entry, one after the other, over one
// connection, taking the entries from the engine as the session goes; the engine makes a new one for each run.
//
// An entry leaves the outbox only once the server accepted every one of its forms, each recorded as it is
// accepted so that no form goes twice. A refusal for good (5xx) keeps the entry in the outbox and the run
// goes on with the next one; a refusal for now (4xx), a dropped line or a server that stops answering ends
// the run, and the next run takes up where it stopped. The user is told at the end of the run, so that no box
// holds the session open: the refusals and the end of the run in one box, the entries that could not go one each.
class smtp : public SMTPSocket
{
    Q_OBJECT

public:
    smtp(SendHost &host, const Clock &clock, QObject *parent = nullptr);

    // True from the start of a send run until it ends; no transfer run starts meanwhile.
    bool fSendnProgress = false;

    // Takes the first entry that can go and connects; without one, the run ends at once. Address, port and
    // credentials are set before.
    void startRun();
    // Quitting: when the server is taking a message's data, the run ends once it has answered (the answer is
    // recorded as any other) and sends nothing further; runEnded() tells when. False when no message is with the
    // server, as nothing is then lost by ending at once.
    bool finishSoon();

signals:
    // The run is over and the user has been told of it.
    void runEnded();

private:
    struct Pending
    {
        QString entry;
        QString subject;
        QString mode;
    };

    // The forms the server refused for good in this run, by its reply and the step it refused: whose they were.
    struct Refusal
    {
        int code;
        SMTPSocket::Refused step;
        QString reply;
        QStringList entries;
        QStringList subjects;
    };

    // Queues the forms of the next entry that can go; false once there is none.
    bool queueNextEntry();
    void FormSent();
    void ServerError(int code, const QString &reply, const OutgoingMail &message, SMTPSocket::Refused step);
    void MailSent();
    void SessionFailed(SMTPSocket::Failure failure, const QString &detail);
    QString refusalsText() const;
    // failure: why the run ended before the outbox was worked through, or empty.
    void endRun(const QString &failure);

    SendHost &m_host;
    // Beside Messages, form for form: whose form it is.
    QList<Pending> m_pending;
    QList<Refusal> m_refusals;
    // What the user must be told of single entries (one that cannot go, one whose sending could not be
    // noted), one box each at the end of the run.
    QStringList m_reports;
    // A refusal for now, or a server closing the line: the run ends after the current transaction.
    QString m_stopReason;
    // finishSoon() was called: no further entry is taken.
    bool m_finishing = false;
};
