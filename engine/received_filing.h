#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class SqlDatabase;

// The received messages listed in the index's open transaction, waiting for its commit. Committed one by one, each
// would write every b-tree of the index again; they are committed together, a few tens of milliseconds after the
// first of them (by the timer while the run waits for the server, by the next message filed while messages come
// without a turn of the event loop), and only then does each hidden directory take its message id as name and its
// row join the inbox window: a row shown always opens its message. A kill before the commit leaves hidden
// directories without rows, which the next session removes (their server copies stay, no QUIT having been sent); a
// kill after it, rows whose directories the next session names. Another writer's commit may commit their rows
// sooner: the directories are named here all the same, at the next commit().
class ReceivedFiling
{
public:
    static constexpr int kMaxWaitMs = 40;

    explicit ReceivedFiling(SqlDatabase &db);
    ReceivedFiling(const ReceivedFiling &) = delete;
    ReceivedFiling &operator=(const ReceivedFiling &) = delete;

    // A new session: no failure of the last one holds.
    void startSession() { m_failed = false; }
    // A message whose row and unique id are in the open transaction: once they are committed, its directory hidden
    // is renamed target, and shown runs.
    void add(const QString &hidden, const QString &target, std::function<void()> shown);
    // Commits what waits and names its directories. False when this commit failed, or one before it in the session:
    // nothing filed in the session may then leave the server.
    bool commit();
    // The transaction could not be kept whole: it is dropped with the messages waiting in it, which stay on the
    // server, and nothing more is filed in this session.
    void fail();
    bool failed() const { return m_failed; }

private:
    struct Waiting
    {
        QString hidden;
        QString target;
        std::function<void()> shown;
    };

    SqlDatabase &m_db;
    std::vector<Waiting> m_waiting;
    QElapsedTimer m_sinceFirst;
    // Commits once the event loop turns, when no message comes to do it.
    QTimer m_timer;
    bool m_failed = false;
};
