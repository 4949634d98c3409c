#include "platform/pop3listing.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace {

constexpr qint64 kLargestNumber = std::numeric_limits<int>::max();
// A size has at most 19 digits; a few zeros before them are still a size.
constexpr qsizetype kMaxSizeText = 32;
// An id line is bounded far below this.
constexpr qsizetype kMaxIdText = std::numeric_limits<quint8>::max();

// RFC 1939, 7: an id is made of the characters 0x21 to 0x7E.
bool isUniqueId(QByteArrayView id)
{
    return !id.isEmpty() && id.size() <= kMaxIdText
           && std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
}

bool isSize(QByteArrayView size)
{
    bool ok = false;
    return size.size() <= kMaxSizeText && size.toLongLong(&ok) >= 0 && ok;
}

} // namespace

Pop3Listing::Pop3Listing(int window) : m_capacity(std::max(window, 0)) {}

qint64 Pop3Listing::count() const
{
    bool ok = false;
    const qint64 count = m_countText.toLongLong(&ok);
    if (ok)
        return count;
    // Digits past the largest number are still a count, a very large one.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const bool digits = !m_countText.isEmpty() && std::all_of(m_countText.begin(), m_countText.end(), isDigit);
    return digits ? std::numeric_limits<qint64>::max() : -1;
}

void Pop3Listing::addSize(qint64 number, QByteArrayView size)
{
    if (isSize(size))
        add(number, size, {});
}

void Pop3Listing::addUniqueId(qint64 number, QByteArrayView id)
{
    add(number, {}, id);
}

void Pop3Listing::add(qint64 number, QByteArrayView size, QByteArrayView id)
{
    if (number < 1 || number > kLargestNumber)
        return;
    const bool hasId = isUniqueId(id);
    const bool listsId = size.isEmpty();
    if (m_drawn) {
        Entry *entry = find(static_cast<int>(number));
        if (entry && !size.isEmpty() && entry->sizeLength == 0) {
            keepSize(*entry, size);
        } else if (entry && listsId && !entry->idListed) {
            entry->idListed = true;
            keepId(*entry, hasId ? id : QByteArrayView());
        } else if (hasId) {
            // A message outside the window, or one of it listed again.
            m_outside.add(id);
        }
        return;
    }
    if (m_lowestKept > 0 && number < m_lowestKept) {
        // The window is full of higher numbers: this one never enters it.
        ++m_below;
        if (hasId)
            m_outside.add(id);
        return;
    }
    Entry entry;
    entry.number = static_cast<qint32>(number);
    if (!size.isEmpty())
        keepSize(entry, size);
    entry.idListed = listsId;
    // An id that names nothing keeps no bytes, but its place among the values still tells when it was listed.
    keepId(entry, hasId ? id : QByteArrayView());
    m_window.append(entry);
    // A quarter of the window again at most waits to be sorted out: the room stays within one and a quarter windows.
    if (m_window.size() >= m_capacity + m_capacity / 4 + 1)
        prune();
}

quint32 Pop3Listing::keep(QByteArrayView value)
{
    const auto at = static_cast<quint32>(m_bytes.size());
    m_bytes.append(value);
    return at;
}

void Pop3Listing::keepSize(Entry &entry, QByteArrayView size)
{
    entry.sizeAt = keep(size);
    entry.sizeLength = static_cast<quint8>(size.size());
}

void Pop3Listing::keepId(Entry &entry, QByteArrayView id)
{
    entry.idAt = keep(id);
    entry.idLength = static_cast<quint8>(id.size());
}

void Pop3Listing::prune()
{
    // Highest first, and of one number the first listed first: the values lie in m_bytes in the order listed. The
    // entries kept move to the front, in place.
    std::sort(m_window.begin(), m_window.end(), [](const Entry &a, const Entry &b) {
        return a.number != b.number ? a.number > b.number : placeOf(a) < placeOf(b);
    });
    qsizetype kept = 0;
    qint32 previous = 0;
    for (const Entry &entry : std::as_const(m_window)) {
        const bool again = entry.number == previous;
        previous = entry.number;
        if (again || kept >= m_capacity) {
            m_below += again ? 0 : 1;
            listOutside(entry);
            continue;
        }
        m_window[kept++] = entry;
    }
    m_window.resize(kept);
    if (kept >= m_capacity && kept > 0)
        m_lowestKept = m_window.constLast().number;
    // The values kept move down over those let go, in the order they lie, so that the room they take stays the room
    // they had.
    std::vector<quint32> byPlace(kept);
    std::iota(byPlace.begin(), byPlace.end(), 0);
    std::sort(byPlace.begin(), byPlace.end(),
              [this](quint32 a, quint32 b) { return placeOf(m_window.at(a)) < placeOf(m_window.at(b)); });
    char *bytes = m_bytes.data();
    quint32 end = 0;
    for (const quint32 at : byPlace) {
        Entry &entry = m_window[at];
        quint32 &start = entry.sizeLength != 0 ? entry.sizeAt : entry.idAt;
        const quint8 length = entry.sizeLength != 0 ? entry.sizeLength : entry.idLength;
        std::memmove(bytes + end, bytes + start, length);
        start = end;
        end += length;
    }
    m_bytes.truncate(end);
}

void Pop3Listing::listOutside(const Entry &entry)
{
    if (entry.idLength != 0)
        m_outside.add(idOf(entry));
}

void Pop3Listing::complete()
{
    if (!m_drawn) {
        prune();
        m_drawn = true;
    }
    voidSharedIds();
}

void Pop3Listing::voidSharedIds()
{
    // Sorted by id, the messages that share one stand side by side.
    QList<Entry *> listed;
    for (Entry &entry : m_window)
        if (entry.idLength != 0)
            listed.append(&entry);
    std::sort(listed.begin(), listed.end(), [this](const Entry *a, const Entry *b) { return idOf(*a) < idOf(*b); });
    for (qsizetype i = 1; i < listed.size(); ++i)
        if (idOf(*listed[i - 1]) == idOf(*listed[i]))
            listed[i - 1]->idVoid = listed[i]->idVoid = true;
    for (Entry *entry : std::as_const(listed))
        if (m_outside.mayHold(idOf(*entry)))
            entry->idVoid = true;
}

void Pop3Listing::takeCount()
{
    if (m_drawn)
        return;
    const qint64 last = std::clamp<qint64>(count(), 0, kLargestNumber);
    const qint64 first = std::max<qint64>(last - m_capacity + 1, 1);
    m_window.clear();
    m_window.reserve(last - first + 1);
    for (qint64 number = last; number >= first; --number) {
        Entry entry;
        entry.number = static_cast<qint32>(number);
        m_window.append(entry);
    }
    m_below = first - 1;
    m_drawn = true;
    m_fromCount = true;
}

const Pop3Listing::Entry *Pop3Listing::find(int number) const
{
    if (!m_drawn)
        return nullptr;
    const auto at = std::lower_bound(m_window.cbegin(), m_window.cend(), number,
                                     [](const Entry &entry, int n) { return entry.number > n; });
    return at != m_window.cend() && at->number == number ? &*at : nullptr;
}

Pop3Listing::Entry *Pop3Listing::find(int number)
{
    return const_cast<Entry *>(std::as_const(*this).find(number));
}

qint64 Pop3Listing::size(int number) const
{
    const Entry *entry = find(number);
    return entry && entry->sizeLength != 0 ? bytes(entry->sizeAt, entry->sizeLength).toLongLong() : -1;
}

QByteArray Pop3Listing::sizeText(int number) const
{
    const Entry *entry = find(number);
    return entry ? bytes(entry->sizeAt, entry->sizeLength).toByteArray() : QByteArray();
}

QByteArray Pop3Listing::uniqueId(int number) const
{
    const Entry *entry = find(number);
    return entry && !entry->idVoid ? idOf(*entry).toByteArray() : QByteArray();
}

QByteArray Pop3Listing::listedUniqueId(int number) const
{
    const Entry *entry = find(number);
    return entry ? idOf(*entry).toByteArray() : QByteArray();
}
