#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A set of byte strings in a fixed room, whatever their number: it may answer that it holds one it was never given
// (the more it was given, the more often), never that it lacks one it was given (a Bloom filter). The room is taken
// at the first string added; a copy shares it until either is changed.
class BloomFilter
{
public:
    // Room for the strings a listing may name beyond what it keeps: at a million strings about one answer in a
    // hundred thousand is wrong, at three million one in two hundred.
    static constexpr qsizetype kBytes = 4 << 20;

    void add(QByteArrayView item);
    bool mayHold(QByteArrayView item) const;
    bool isEmpty() const { return m_bits.isEmpty(); }

private:
    QByteArray m_bits;
};
