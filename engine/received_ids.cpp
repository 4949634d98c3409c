#include "engine/received_ids.h"

#include "platform/sqldatabase.h"

#include <algorithm>

namespace {

// Ids and sizes as the bytes the server sent (blobs), never as text: two ids that differ in a byte are two ids.
constexpr char kCreate[] =
    "create table if not exists copies_serveur (compte text, uidl blob, taille blob, dossier text, octets integer)";
// The rows of the version before held neither a size nor bytes for sure (an id was kept as text), and outlived the
// deletions the server carried out: an id of theirs may name a new message now. Nothing can vouch for them, so they
// go; a message of theirs still on the server is fetched again, a second copy at worst.
constexpr char kDropOld[] = "drop table if exists receptions";
constexpr char kSelect[] = "select rowid, uidl, taille, dossier, octets from copies_serveur where compte=?";
constexpr char kInsert[] = "insert into copies_serveur (compte, uidl, taille, dossier, octets) values (?,?,?,?,?)";
constexpr char kDelete[] = "delete from copies_serveur where rowid between ? and ?";
// Rows forgotten in one turn of the event loop: a few tens of milliseconds.
constexpr qint64 kSliceRows = 10000;

// What a statement binds for a value that may be missing.
QVariant orNull(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QVariant() : QVariant(bytes);
}

} // namespace

ReceivedIds::ReceivedIds(SqlDatabase &db) : m_db(db)
{
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    QObject::connect(&m_nextSlice, &QTimer::timeout, &m_nextSlice, [this] { forgetSlice(); });
}

void ReceivedIds::startSession()
{
    // Rows left to forget by the last session would be met again in this one's listing.
    while (!m_forgetting.isEmpty())
        forgetSlice();
    m_nextSlice.stop();
    m_rows.clear();
    // Deletions the server did not carry out: their rows stay.
    m_deleted.clear();
    m_db.execute(QString::fromLatin1(kDropOld));
    m_db.execute(QString::fromLatin1(kCreate));
    m_db.commit();
}

QHash<QByteArray, KeptCopy> ReceivedIds::listed(const QString &account, const Pop3Listing &onServer)
{
    QHash<QByteArray, KeptCopy> kept;
    const std::optional<SqlRows> rows = m_db.select(QString::fromLatin1(kSelect), {account});
    if (!rows || rows->isEmpty())
        return kept;
    struct Ours
    {
        Row row;
        QByteArray size;
        qint64 tooLarge = 0;
        bool listed = false;   // its id is listed for a message of the window
        bool vouched = false;  // for that message alone, at the size kept
    };
    QHash<QByteArray, Ours> ours;
    ours.reserve(rows->size());
    for (int row = 0; row < rows->size(); ++row)
        ours.insert(rows->value(row, 1).toByteArray(),
                    {{rows->value(row, 0).toLongLong(), rows->value(row, 3).toString()},
                     rows->value(row, 2).toByteArray(),
                     rows->value(row, 4).toLongLong()});
    // The rows kept here are few, the server's messages may be many: the window is walked once against ours.
    for (int at = 0; at < onServer.messages(); ++at) {
        const int number = onServer.number(at);
        const auto found = ours.find(onServer.listedUniqueId(number));
        if (found == ours.end())
            continue;
        found->listed = true;
        found->vouched = !onServer.uniqueId(number).isEmpty() && !found->size.isEmpty()
                         && found->size == onServer.sizeText(number);
    }
    QList<qint64> gone;
    for (auto found = ours.cbegin(); found != ours.cend(); ++found) {
        if (found->vouched)
            kept.insert(found.key(), {found->tooLarge});
        // An id beyond the window is kept for the session that lists it.
        if (found->vouched || (!found->listed && onServer.mayListOutside(found.key())))
            m_rows.insert(found.key(), found->row);
        else
            gone.append(found->row.id);
    }
    remove(runsOf(gone));
    m_db.commit();
    return kept;
}

bool ReceivedIds::add(const QString &account, const QByteArray &uniqueId, const QByteArray &size,
                      const QString &message)
{
    if (!m_db.execute(QString::fromLatin1(kInsert), {account, uniqueId, orNull(size), message, QVariant()}))
        return false;
    m_rows.insert(uniqueId, {m_db.lastInsertRowId(), {}});
    return true;
}

void ReceivedIds::addTooLarge(const QString &account, const QByteArray &uniqueId, const QByteArray &size, qint64 bytes)
{
    if (uniqueId.isEmpty() || size.isEmpty())
        return;
    if (m_db.execute(QString::fromLatin1(kInsert), {account, uniqueId, size, QVariant(), bytes}))
        m_rows.insert(uniqueId, {m_db.lastInsertRowId(), {}});
    m_db.commit();
}

void ReceivedIds::deleted(const QByteArray &uniqueId)
{
    if (const auto row = m_rows.constFind(uniqueId); row != m_rows.cend()) {
        m_deleted.append(row->id);
        m_rows.erase(row);
    }
}

void ReceivedIds::forgetDeleted()
{
    m_forgetting += runsOf(std::exchange(m_deleted, {}));
    forgetSlice();
}

void ReceivedIds::forget(const QList<QByteArray> &uniqueIds)
{
    QList<qint64> rows;
    rows.reserve(uniqueIds.size());
    for (const QByteArray &uniqueId : uniqueIds)
        if (const auto row = m_rows.constFind(uniqueId); row != m_rows.cend()) {
            rows.append(row->id);
            m_rows.erase(row);
        }
    m_forgetting += runsOf(std::move(rows));
    forgetSlice();
}

void ReceivedIds::forgetSlice()
{
    Runs slice;
    for (qint64 room = kSliceRows; room > 0 && !m_forgetting.isEmpty();) {
        auto &[first, last] = m_forgetting.front();
        const qint64 end = std::min(last, first + room - 1);
        slice.append({first, end});
        room -= end - first + 1;
        if (end == last)
            m_forgetting.removeFirst();
        else
            first = end + 1;
    }
    remove(slice);
    m_db.commit();
    if (!m_forgetting.isEmpty())
        m_nextSlice.start();
}

ReceivedIds::Runs ReceivedIds::runsOf(QList<qint64> rows)
{
    std::sort(rows.begin(), rows.end());
    Runs runs;
    for (const qint64 row : std::as_const(rows)) {
        if (!runs.isEmpty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.append({row, row});
    }
    return runs;
}

void ReceivedIds::remove(const Runs &runs)
{
    for (const auto &[first, last] : runs)
        m_db.execute(QString::fromLatin1(kDelete), {first, last});
}
