#pragma once

#include "platform/bloomfilter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// What a POP3 server said of its messages: the count STAT gave, as sent, and the messages LIST and UIDL named, each
// with the size and the unique id listed for it as the bytes the server sent. The listing is the list of messages:
// a number that no listing named is no message, whatever count STAT gave. Of the numbers listed, only the highest
// are kept, up to the window, so that what is kept stays a few bytes a message beside its size and id however many
// messages the server lists and however far apart their numbers are. An id listed for no message of the window
// goes into a set of fixed room that may answer yes wrongly, never no (a Bloom filter), made at the first such id.
// An id names a message only when it was listed for that message alone: an id listed for two messages, or that
// may be listed outside the window, names none.
class Pop3Listing
{
public:
    Pop3Listing() = default;
    // Keeps up to `window` messages.
    explicit Pop3Listing(int window);

    // STAT's count, as the server sent it.
    void setCount(QByteArrayView count) { m_countText = count.toByteArray(); }
    const QByteArray &countText() const { return m_countText; }
    // The count as a number: one past the largest number held there, a negative one as given, -1 for a text that is
    // no number.
    qint64 count() const;

    // The lines of a listing as they come. A number past any message's (below 1, past the largest int) adds
    // nothing, nor does a size that is no number. An id with a byte outside printable ASCII (RFC 1939) names no
    // message, but its line still lists the message. The first size and the first id listed for a message are its
    // own; an id listed for it again is taken as listed outside the window.
    void addSize(qint64 number, QByteArrayView size);
    void addUniqueId(qint64 number, QByteArrayView id);
    // A listing is whole: the first one draws the window from the numbers it named (those after it only add to
    // its messages), and the ids listed for more than one message, or that may be listed outside the window, are
    // taken from the messages they were listed for.
    void complete();
    // Without any listing: the messages numbered 1 to the count, held at the largest int.
    void takeCount();
    // The window was drawn from STAT's count rather than a listing.
    bool fromCount() const { return m_fromCount; }

    // The messages of the window, highest number first.
    int messages() const { return static_cast<int>(m_window.size()); }
    int number(int at) const { return m_window.at(at).number; }
    // The messages listed, those of the window and those below it.
    qint64 listed() const { return m_window.size() + m_below; }
    // The size listed for a message of the window: as a number (-1 when none was) and as sent (empty when none was).
    qint64 size(int number) const;
    QByteArray sizeText(int number) const;
    // The unique id of a message of the window; empty when none names it alone.
    QByteArray uniqueId(int number) const;
    // The id first listed for a message of the window, whether or not it names it alone; empty when none did.
    QByteArray listedUniqueId(int number) const;
    // Whether the id may be listed for a message outside the window: never, when the window holds every id listed.
    bool mayListOutside(QByteArrayView id) const { return m_outside.mayHold(id); }

private:
    struct Entry
    {
        qint32 number = 0;
        // Where the size and the id lie in m_bytes, and their lengths (0: none listed).
        quint32 sizeAt = 0;
        quint32 idAt = 0;
        quint8 sizeLength = 0;
        quint8 idLength = 0;
        bool idListed = false; // an id line came for it, a valid id or not
        bool idVoid = false;   // its id names no message
    };

    // Where the value an entry was listed with lies in m_bytes, before the window is drawn: the order listed.
    static quint32 placeOf(const Entry &entry) { return entry.sizeLength != 0 ? entry.sizeAt : entry.idAt; }
    const Entry *find(int number) const;
    Entry *find(int number);
    QByteArrayView bytes(quint32 at, quint8 length) const { return QByteArrayView(m_bytes).sliced(at, length); }
    QByteArrayView idOf(const Entry &entry) const { return bytes(entry.idAt, entry.idLength); }
    // Appends the value to m_bytes: where it starts.
    quint32 keep(QByteArrayView value);
    // The entry's size or id (empty: none) kept in m_bytes.
    void keepSize(Entry &entry, QByteArrayView size);
    void keepId(Entry &entry, QByteArrayView id);
    void add(qint64 number, QByteArrayView size, QByteArrayView id);
    // Keeps the highest numbers up to the window, each once as first listed; what goes is counted below it, its id
    // listed outside.
    void prune();
    void listOutside(const Entry &entry);
    void voidSharedIds();

    int m_capacity = 0; // the most messages the window holds
    QByteArray m_countText;
    // By number, highest first once drawn; before, in the order listed.
    QList<Entry> m_window;
    // The sizes and ids of the entries, one after another.
    QByteArray m_bytes;
    qint64 m_below = 0; // messages listed below the window
    // Before the window is drawn: once it is full, no number below its lowest can enter it.
    qint32 m_lowestKept = 0;
    bool m_drawn = false;
    bool m_fromCount = false;
    BloomFilter m_outside;
};
