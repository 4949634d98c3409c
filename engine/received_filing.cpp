#include "engine/received_filing.h"

#include "platform/sqldatabase.h"

#include <QDir>

#include <utility>

ReceivedFiling::ReceivedFiling(SqlDatabase &db) : m_db(db)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kMaxWaitMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { commit(); });
}

void ReceivedFiling::add(const QString &hidden, const QString &target, std::function<void()> shown)
{
    m_waiting.push_back({hidden, target, std::move(shown)});
    if (m_waiting.size() == 1) {
        m_sinceFirst.start();
        m_timer.start();
    } else if (m_sinceFirst.elapsed() >= kMaxWaitMs) {
        // Messages handled one after the other without a turn of the event loop (read from the socket together).
        commit();
    }
}

bool ReceivedFiling::commit()
{
    m_timer.stop();
    if (m_waiting.empty())
        return !m_failed;
    if (!m_db.commit()) {
        fail();
        return false;
    }
    for (const Waiting &message : std::exchange(m_waiting, {})) {
        // Listed already: a directory that cannot take its name now is named by the next session.
        if (QDir().rename(message.hidden, message.target))
            message.shown();
    }
    return true;
}

void ReceivedFiling::fail()
{
    m_timer.stop();
    m_db.rollback();
    for (const Waiting &message : std::exchange(m_waiting, {}))
        QDir(message.hidden).removeRecursively();
    m_failed = true;
}
