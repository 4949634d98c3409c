#include "platform/pop3listing.h"

#include <algorithm>
#include <limits>

Pop3Listing::Pop3Listing(int first, int last) : m_first(first), m_last(last) {}

qint64 Pop3Listing::size(int number) const
{
    return covers(number) && !m_sizes.empty() ? m_sizes[index(number)] : -1;
}

void Pop3Listing::setSize(int number, qint64 size)
{
    if (!covers(number) || size < 0)
        return;
    if (m_sizes.empty())
        m_sizes.assign(index(m_last) + 1, -1);
    qint64 &listed = m_sizes[index(number)];
    if (listed < 0)
        listed = size;
}

QByteArray Pop3Listing::uniqueId(int number) const
{
    if (!covers(number) || m_idLengths.empty())
        return {};
    const qsizetype at = index(number);
    return m_ids.mid(m_idStarts[at], m_idLengths[at]);
}

void Pop3Listing::setUniqueId(int number, QByteArrayView id)
{
    if (!covers(number) || id.isEmpty() || id.size() > std::numeric_limits<quint8>::max())
        return;
    if (m_idLengths.empty()) {
        m_idStarts.assign(index(m_last) + 1, 0);
        m_idLengths.assign(index(m_last) + 1, 0);
    }
    const qsizetype at = index(number);
    if (m_idLengths[at] != 0)
        return;
    m_idStarts[at] = static_cast<quint32>(m_ids.size());
    m_idLengths[at] = static_cast<quint8>(id.size());
    m_ids.append(id);
}

void Pop3Listing::dropSharedUniqueIds()
{
    const auto idAt = [this](quint32 at) { return QByteArrayView(m_ids).sliced(m_idStarts[at], m_idLengths[at]); };
    // Sorted by id, the messages that share one stand side by side.
    std::vector<quint32> listed;
    for (quint32 at = 0; at < m_idLengths.size(); ++at)
        if (m_idLengths[at] != 0)
            listed.push_back(at);
    std::sort(listed.begin(), listed.end(), [&](quint32 a, quint32 b) { return idAt(a) < idAt(b); });
    std::vector<quint32> shared;
    for (size_t i = 1; i < listed.size(); ++i) {
        if (idAt(listed[i - 1]) != idAt(listed[i]))
            continue;
        shared.push_back(listed[i - 1]);
        shared.push_back(listed[i]);
    }
    for (const quint32 at : shared)
        m_idLengths[at] = 0;
}
