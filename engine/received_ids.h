#pragma once

#include "platform/pop3listing.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class SqlDatabase;

// The unique ids of the messages received from each account whose server copy may still be there, kept in the
// index database (table "receptions") with the message each became. An id is kept from the commit that files its
// message until the server has carried out its deletion (QUIT acknowledged): only a session cut before that
// leaves ids for the next one, which then deletes those messages instead of storing them twice. Rows are reached
// by their row id, so that neither finding nor forgetting one costs a pass over the table.
class ReceivedIds
{
public:
    explicit ReceivedIds(SqlDatabase &db) : m_db(db) {}

    // A new session: the table made when missing, nothing of the last session remembered.
    void startSession();
    // Of the ids kept for the account, those the listing holds; when it covers the whole mailbox, the others are
    // forgotten (their messages are gone).
    QSet<QByteArray> listed(const QString &account, const Pop3Listing &onServer, bool wholeMailbox);
    // The message id a kept and listed id names; empty when none.
    QString messageOf(const QByteArray &uniqueId) const { return m_rows.value(uniqueId).message; }
    // Keeps the id of a message being filed, in the caller's transaction; false when the row could not be written.
    bool add(const QString &account, const QByteArray &uniqueId, const QString &message);
    // The transaction that kept the id was rolled back.
    void discard(const QByteArray &uniqueId) { m_rows.remove(uniqueId); }
    // Forgets ids of this session at once (committed): their messages were deleted from the server, or the
    // message an id names is no longer stored.
    void forget(const QList<QByteArray> &uniqueIds);

private:
    struct Row
    {
        qint64 id = 0;
        QString message; // known for the rows found kept only: the ones filed in this session need none
    };
    bool remove(qint64 row);

    SqlDatabase &m_db;
    // The rows this session knows: listed when it began, or filed since.
    QHash<QByteArray, Row> m_rows;
};
