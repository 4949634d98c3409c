#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// What a POP3 server listed of its messages: their sizes (LIST) and their unique ids (UIDL), by message number,
// for one range of numbers only. What is kept is compact, a few bytes a message beside its id, so that a listing
// costs no more than the range it covers, whatever the server sends: a number outside the range, or listed again,
// adds nothing.
class Pop3Listing
{
public:
    Pop3Listing() = default;
    // The messages first to last; none when last < first.
    Pop3Listing(int first, int last);

    int first() const { return m_first; }
    int last() const { return m_last; }
    bool covers(int number) const { return number >= m_first && number <= m_last; }

    // The size listed for the message; -1 when none was.
    qint64 size(int number) const;
    void setSize(int number, qint64 size);
    // The unique id listed for the message; empty when none was.
    QByteArray uniqueId(int number) const;
    void setUniqueId(int number, QByteArrayView id);
    // An id listed for more than one message names none of them for sure (a server's fault): each of those
    // messages is left without an id, as from a server that gives none.
    void dropSharedUniqueIds();

private:
    qsizetype index(int number) const { return qsizetype(number) - m_first; }

    int m_first = 1;
    int m_last = 0;
    std::vector<qint64> m_sizes; // by index, -1 where none was listed; made at the first size
    QByteArray m_ids;            // the ids one after another
    // By index, made at the first id: where its id starts in m_ids, and its length (0: none listed). An id line
    // is bounded far below 256 bytes.
    std::vector<quint32> m_idStarts;
    std::vector<quint8> m_idLengths;
};
