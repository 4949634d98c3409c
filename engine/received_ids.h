#pragma once

#include "platform/pop3listing.h"
#include "transfer/receive_host.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>

#include <utility>

class SqlDatabase;

// The messages received from each account whose server copy may still be there, kept in the index database (table
// "copies_serveur"): the unique id and the size the server listed for each, as the bytes it sent, and the message
// it became; or, for a message left on the server as too large, no message and its size as received. A listed
// message is taken for the one kept only when both its id and its size are the ones kept: a server may give an id
// again to a new message once the first is gone, and the id alone does not tell them apart. A row is kept from the
// commit that files its message until the message is gone from the server: its deletion carried out (QUIT
// acknowledged), or its id listed for no message, for another one, or for more than one. Rows are reached by their
// row id, so that neither finding nor forgetting them costs a pass over the table per id.
class ReceivedIds
{
public:
    explicit ReceivedIds(SqlDatabase &db);

    // A new session: the table made when missing, the rows still to forget forgotten, nothing of the last session
    // remembered.
    void startSession();
    // The messages of the listing that are kept for the account, by id. The other rows of the account are
    // forgotten, but for those whose id may be listed outside the window: a later session lists them.
    QHash<QByteArray, KeptCopy> listed(const QString &account, const Pop3Listing &onServer);
    // The message id a kept and listed id names; empty when none.
    QString messageOf(const QByteArray &uniqueId) const { return m_rows.value(uniqueId).message; }
    // Keeps the id and the listed size of a message being filed, in the caller's transaction; false when the row
    // could not be written.
    bool add(const QString &account, const QByteArray &uniqueId, const QByteArray &size, const QString &message);
    // Keeps, committed, the id and the listed size of a message left on the server as too large, with its size as
    // received; nothing when no size was listed (nothing would tell it again).
    void addTooLarge(const QString &account, const QByteArray &uniqueId, const QByteArray &size, qint64 bytes);
    // The transaction that kept the id was rolled back.
    void discard(const QByteArray &uniqueId) { m_rows.remove(uniqueId); }
    // The server acknowledged the deletion of the message of a kept id: its row goes once the server has carried
    // out the deletions of the session.
    void deleted(const QByteArray &uniqueId);
    // The server carried out the deletions it acknowledged in this session: their rows are forgotten (committed).
    void forgetDeleted();
    // Forgets ids of this session (committed): the message an id names is no longer stored.
    void forget(const QList<QByteArray> &uniqueIds);

private:
    struct Row
    {
        qint64 id = 0;
        QString message; // known for the rows found kept only: the ones filed in this session need none
    };
    // Runs of row ids, first and last: the rows filed in one session follow one another, and one statement takes
    // a run.
    using Runs = QList<std::pair<qint64, qint64>>;
    static Runs runsOf(QList<qint64> rows);
    void remove(const Runs &runs);
    // Forgets a slice of the rows waiting, committed; the next slice waits for the next turn of the event loop: all at
    // once, the rows of a long session would hold the windows.
    void forgetSlice();

    SqlDatabase &m_db;
    // The rows this session knows: listed when it began, or filed since.
    QHash<QByteArray, Row> m_rows;
    // Those of messages whose deletion the server acknowledged in this session.
    QList<qint64> m_deleted;
    // The rows still to forget, and the turn that forgets the next slice of them.
    Runs m_forgetting;
    QTimer m_nextSlice;
};
