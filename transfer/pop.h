#pragma once

#include "platform/pop3socket.h"
#include "transfer/receive_host.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The POP3 client of the receive run. The engine keeps one for the whole run of the program and starts each
// collection on it (LancerRX). Messages are fetched from the highest number down; each accepted one becomes a
// new directory in the inbox, is processed and indexed with its unique id, and only then deleted from the
// server. The messages are those the server lists, whatever count it gives. A message larger than the socket takes
// in stays on the server, not asked for when the server lists it so, nor again once it came too large while the
// server lists it as it did; the run goes on with the others. A mailbox of more messages than the socket lists at
// once is collected over several runs, the highest numbers first. The server carries out the deletions at QUIT,
// which follows the point at which every stored message is on the disk; a session cut short deletes nothing, and the
// next one deletes what it finds stored already instead of storing it twice: a message listed under the unique id
// and at the size it had when it was stored. Once the server has carried out the deletions, their unique ids are
// forgotten: a server may give one again to a new message. A server that takes commands in a pipeline gets the next
// messages asked for while one is being stored, and the deletions as they come.
class pop : public POP3Socket
{
    Q_OBJECT

public:
    // In a long run, stored messages go to the disk in the background by batches of this many, the rest
    // before QUIT.
    static constexpr int kDurableBatch = 100;
    // Messages asked for ahead of the one being stored, when the server takes commands in a pipeline.
    static constexpr int kRetrieveWindow = 4;

    explicit pop(ReceiveHost &host, QObject *parent = nullptr);

    // Encrypted S/MIME mail without the network's marker stays on the server.
    static bool accepts(const QByteArray &source);

    // Starts a collection, or, while the previous session is still ending, right after it.
    void startRun();
    // Ends the session as soon as the message in hand is stored and its deletion asked, with QUIT; a session
    // that has not reached the messages ends at once. disconnected() tells when it is over.
    void finishSoon();

    bool fReceiveInProgress = false;
    qint32 fcurrentmessagenumber = 0; // the message in hand
    // Counter of the next inbox message id, from 1000 at every connection.
    qint32 fserialpop = 1000;
    QString frxfolder; // the inbox directory that received messages go into; empty when there is none
    // Messages stored during the current connection.
    qint32 ftotalreceived = 0;

private:
    // Why a message stayed on the server. Folder: the inbox refused its files, as it would every other's.
    enum class StoreFailure { None, Folder, Processing, Index, DiskFull };

    void ConnectionEstablished();
    void LoginSuccessful();
    void MessageCount(qint64 count);
    void MessageSizes();
    // LIST answered, or refused: the ids are asked for, when the server gives them.
    void afterSizes();
    void UniqueIds(const Pop3Listing &listing);
    // The listing is in (or was refused): the messages it names are asked for.
    void startMessages();
    void MessageReceived(int number, const EmailMessage &message);
    void MessageTooLarge(int number, qint64 size);
    void MessageDeleted(int number);
    void DeletionsCarriedOut();
    void ServerError(Failure failure, const QString &text, int number);
    void Disconnected();

    // Asks for the next messages, as many as the server takes at once; once every message has been asked for
    // and answered, or the run is to end, ends the session.
    void nextMessages();
    // No message is asked for or stored any more; those asked for already stay on the server.
    void stopAsking() { m_session.stopped = true; }
    // The end of the messages: every stored one on the disk, then QUIT; without that, no deletion is carried out.
    void finishSession();
    StoreFailure store(const EmailMessage &message, int number);
    StoreFailure writeFiles(const NewMessage &stored, const EmailMessage &message);
    StoreFailure orDiskFull(StoreFailure kind) const;
    StoreFailure unwritable(int error);
    QString account() const;
    QString errorText(Failure failure, const QString &serverText, int number) const;
    QString summary() const;
    QString tooLargeSummary() const;
    QString claimSummary() const;
    QString leftForLaterSummary() const;
    void showError(const QString &text);

    // What one session of the run knows. It is reset whole when the connection is made and when the session
    // ends, so that nothing of one session passes to the next.
    struct Session
    {
        // The status line holds an error of this session, which the end of the run must leave in view.
        QString error;
        // What the server said of its messages, kept past the session for its summary: STAT's count, as sent and
        // as a number, the messages listed, and those of them taken into account.
        QByteArray countText;
        qint64 counted = 0;
        qint64 listed = 0;
        int taken = 0;
        bool fromCount = false;     // no listing came: the count was taken as one
        bool listingSizes = false;  // LIST was sent, its reply not in yet
        bool listingIds = false;    // UIDL was sent, its reply not in yet
        bool listingIn = false;     // a listing came
        QList<QPair<int, qint64>> tooLarge; // messages left on the server for their size, with it
        QHash<QByteArray, KeptCopy> kept;   // messages an earlier session stored or found too large, by id
        QList<QPair<int, StoreFailure>> failures;
        int folderError = 0; // the system's reason why the inbox refused a message's files
        int sinceBatch = 0;    // deletions asked since the last batch went to the disk
        bool deleting = false; // a deletion was asked: the server may act on it only once everything is durable
        int next = 0;          // the next message to ask for, by its place in the listing
        QSet<int> retrieving;  // messages asked for and not received yet
        bool messagesStarted = false;
        bool stopped = false;  // no more messages are stored in this session
        bool finishing = false;
        bool wholeRange = false; // every message taken into account was asked for and answered
    };

    ReceiveHost &m_host;
    Session m_session;
    // finishSoon() was called: it holds until the session ends, even when asked before the connection is made.
    bool m_stopRequested = false;
    bool m_runAgain = false;
};
