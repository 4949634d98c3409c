#include "platform/bloomfilter.h"

#include <QHashFunctions>

namespace {

constexpr quint64 kBits = quint64(BloomFilter::kBytes) * 8;
// Bits set for each string: the fewest wrong answers at about three million strings in this room.
constexpr int kProbes = 7;
constexpr size_t kFirstSeed = 0x5a17c0de;
constexpr size_t kSecondSeed = 0x0b1d9e55;

// The bits of an item: two independent hashes, the i-th bit at the first plus i times the second.
template <typename Visit>
bool eachBit(QByteArrayView item, Visit visit)
{
    const quint64 first = qHashBits(item.data(), size_t(item.size()), kFirstSeed);
    const quint64 step = qHashBits(item.data(), size_t(item.size()), kSecondSeed) | 1;
    for (int i = 0; i < kProbes; ++i)
        if (!visit((first + quint64(i) * step) % kBits))
            return false;
    return true;
}

} // namespace

void BloomFilter::add(QByteArrayView item)
{
    if (m_bits.isEmpty())
        m_bits = QByteArray(BloomFilter::kBytes, '\0');
    char *bits = m_bits.data();
    eachBit(item, [bits](quint64 bit) {
        bits[bit / 8] = char(bits[bit / 8] | (1 << (bit % 8)));
        return true;
    });
}

bool BloomFilter::mayHold(QByteArrayView item) const
{
    if (m_bits.isEmpty())
        return false;
    const char *bits = m_bits.constData();
    return eachBit(item, [bits](quint64 bit) { return (bits[bit / 8] >> (bit % 8)) & 1; });
}
