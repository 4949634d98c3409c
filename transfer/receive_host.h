#pragma once

#include "platform/pop3listing.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// A received message being stored: its id, and the directory its files go into until it is filed under its id.
struct NewMessage
{
    QString id;
    QString dir;
    int error = 0; // without an id: the system's error code, when the system gave one
};

// A message of the server that the store holds already, known by its unique id and listed size: stored, or left on
// the server as too large.
struct KeptCopy
{
    qint64 tooLargeBytes = 0; // left on the server, this large as received; 0 when stored
};

// What a receive run needs around it: the store that names, processes, indexes and keeps safe each received
// inbox message, the status file, and the user's view of the run. The engine provides it.
class ReceiveHost
{
public:
    virtual ~ReceiveHost() = default;

    // Readies the folder directory for a session: a message that an earlier run was storing when it was cut
    // short is completed when it had been filed, and removed otherwise (its server copy is still there).
    virtual void tidyFolder(const QString &folderDir) = 0;
    // Of the messages the server lists for an account, those an earlier session stored (and whose deletion the
    // server did not carry out) or left on the server as too large, by unique id: each listed at the size listed
    // then, for it alone. The ids the store kept for others are forgotten, but for those that may be listed outside
    // the listing's window.
    virtual QHash<QByteArray, KeptCopy> keptCopies(const QString &account, const Pop3Listing &onServer) = 0;
    // Whether the message stored under one of those ids is still there to be trusted; when it is not, its id is
    // forgotten and the message is to be fetched again.
    virtual bool stillStored(const QByteArray &uniqueId) = 0;
    // The server acknowledged the deletion of the message of this unique id, stored in this session or before; it
    // carries it out at QUIT.
    virtual void deletionAcknowledged(const QByteArray &uniqueId) = 0;
    // The server carried out the deletions it acknowledged in the session: their ids are forgotten, so that one the
    // server gives again names a new message.
    virtual void deletionsCarriedOut() = 0;
    // Makes a new, empty directory for a received message under a new message id with the counter as its last
    // piece; the counter is left past the id used. An empty id when the directory cannot be made.
    virtual NewMessage createMessageDirectory(const QString &folderDir, int &counter) = 0;
    // Makes the readable forms of a stored message from its source and raw body, given so that they are not
    // read back; false when a file could not be read or written.
    virtual bool processMessage(const NewMessage &message, const QByteArray &source, const QByteArray &rawBody) = 0;
    // Lists the processed message in the index (and an open inbox window) with the account's unique id of the
    // message and the size listed for it (each empty when the server gave none), and gives it its place in the
    // folder; false when that failed, nothing of it being listed then.
    virtual bool fileMessage(const NewMessage &message, const QString &account, const QByteArray &uniqueId,
                             const QByteArray &listedSize) = 0;
    // A message came too large to be held: its unique id and listed size are kept with its size as received, so that
    // it is not fetched again while the server lists it so.
    virtual void keepTooLarge(const QString &account, const QByteArray &uniqueId, const QByteArray &listedSize,
                              qint64 bytes) = 0;
    // Puts on the disk every message filed since the last call, the directories that name them and the index,
    // together with the messages found stored already; only then may the server act on their deletion.
    virtual bool makeDurable() = 0;
    // Starts putting on the disk, out of the run's way, every message filed so far; makeDurable() then has only
    // the rest to do. False once a sync of this session has failed: makeDurable() then fails too.
    virtual bool syncInBackground() = 0;
    // The status file: -1 while collecting, then the number of messages received.
    virtual void writesemaphore(int n) = 0;
    // Brings the inbox window to the front, opening it when needed.
    virtual void showInbox() = 0;
    virtual void statusmessage(const QString &text) = 0;
    virtual void statusball(bool on) = 0;
    virtual void beep() = 0;
};
