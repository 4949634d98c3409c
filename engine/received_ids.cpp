#include "engine/received_ids.h"

#include "platform/sqldatabase.h"

namespace {

constexpr char kCreate[] = "create table if not exists receptions (compte varchar, uidl varchar, dossier varchar)";
constexpr char kSelect[] = "select rowid, uidl, dossier from receptions where compte=?";
constexpr char kInsert[] = "insert into receptions (compte, uidl, dossier) values (?,?,?)";
constexpr char kDelete[] = "delete from receptions where rowid=?";

} // namespace

void ReceivedIds::startSession()
{
    m_rows.clear();
    m_db.execute(QString::fromLatin1(kCreate));
    m_db.commit();
}

QSet<QByteArray> ReceivedIds::listed(const QString &account, const Pop3Listing &onServer, bool wholeMailbox)
{
    QSet<QByteArray> kept;
    const std::optional<SqlRows> rows = m_db.select(QString::fromLatin1(kSelect), {account});
    if (!rows || rows->isEmpty())
        return kept;
    QHash<QByteArray, Row> ours;
    ours.reserve(rows->size());
    for (int row = 0; row < rows->size(); ++row)
        ours.insert(rows->value(row, 1).toString().toUtf8(),
                    {rows->value(row, 0).toLongLong(), rows->value(row, 2).toString()});
    // The ids kept here are few, the server's may be many: the listing is walked once against ours. The number is
    // wider than the listing's, which may end at the largest number a server can give.
    for (qint64 number = onServer.first(); number <= onServer.last(); ++number) {
        const auto row = ours.constFind(onServer.uniqueId(static_cast<int>(number)));
        if (row != ours.cend()) {
            m_rows.insert(row.key(), row.value());
            kept.insert(row.key());
        }
    }
    // An id beyond a listing of part of the mailbox is kept for the session that lists it.
    if (wholeMailbox) {
        for (auto row = ours.cbegin(); row != ours.cend(); ++row)
            if (!kept.contains(row.key()))
                remove(row.value().id);
        m_db.commit();
    }
    return kept;
}

bool ReceivedIds::add(const QString &account, const QByteArray &uniqueId, const QString &message)
{
    if (!m_db.execute(QString::fromLatin1(kInsert), {account, QString::fromUtf8(uniqueId), message}))
        return false;
    m_rows.insert(uniqueId, {m_db.lastInsertRowId(), {}});
    return true;
}

void ReceivedIds::forget(const QList<QByteArray> &uniqueIds)
{
    for (const QByteArray &uniqueId : uniqueIds)
        if (const auto row = m_rows.constFind(uniqueId); row != m_rows.cend()) {
            remove(row.value().id);
            m_rows.erase(row);
        }
    m_db.commit();
}

bool ReceivedIds::remove(qint64 row)
{
    return m_db.execute(QString::fromLatin1(kDelete), {row});
}
