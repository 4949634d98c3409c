// The POP3 socket at its bound on a message: what it holds, what it passes over and when it gives the server up,
// whether the bytes come at once or in many small reads.
#include "platform/pop3socket.h"

#include "platform/testing/answeringpeer.h"
#include "platform/testing/hostilepop3peer.h"
#include "platform/testing/qtprinters.h"
#include "resident_memory.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSslSocket>

#include <limits>

namespace {

// Small, so that every case runs in a moment; the socket treats any bound alike.
constexpr qsizetype kBound = 64 << 10;

// A message whose text (the lines as unstuffed, CR LF included) is `bytes` long, lines of 80 that begin with a
// point among them; as sent, stuffed, with the terminating line.
QByteArray messageOf(qsizetype bytes)
{
    QByteArray text = "Subject: imagerie\r\n\r\n";
    while (text.size() + 82 <= bytes)
        text += "." + QByteArray(79, 'i') + "\r\n";
    text += QByteArray(bytes - text.size() - 2, 'z') + "\r\n";
    return text;
}

QByteArray sent(const QByteArray &text)
{
    QByteArray stuffed = text;
    stuffed.replace("\r\n.", "\r\n..");
    return stuffed + ".\r\n";
}

const QByteArray kSmall = "Subject: un\r\n\r\nTexte.\r\n";

// Logs in, counts, lists the sizes when asked, then retrieves message 2 and message 1 in turn and quits: what the
// socket told, in order.
QStringList session(AnsweringPeer &peer, bool listSizes, qsizetype bound = kBound)
{
    POP3Socket client;
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = peer.port();
    client.username = QStringLiteral("dupont");
    client.password = QStringLiteral("secret");
    client.maxMessageBytes = bound;
    QStringList told;
    int next = 2;
    const auto retrieveNext = [&] {
        if (next > 0)
            client.RetrieveMessage(next--);
        else
            client.DisconnectFromServer();
    };
    QObject::connect(&client, &POP3Socket::loginSuccessful, &client, [&] { client.CountMessages(); });
    QObject::connect(&client, &POP3Socket::messageCount, &client, [&] {
        if (listSizes)
            client.ListSizes();
        else
            retrieveNext();
    });
    QObject::connect(&client, &POP3Socket::messageSizes, &client, retrieveNext);
    QObject::connect(&client, &POP3Socket::messageReceived, &client, [&](int number, const EmailMessage &message) {
        told << QStringLiteral("message %1 of %2").arg(number).arg(message.Source().size());
        retrieveNext();
    });
    QObject::connect(&client, &POP3Socket::messageTooLarge, &client, [&](int number, qint64 size) {
        told << QStringLiteral("message %1 too large: %2").arg(number).arg(size);
        retrieveNext();
    });
    QObject::connect(&client, &POP3Socket::serverError, &client, [&](POP3Socket::Failure failure, const QString &,
                                                                     int number) {
        told << QStringLiteral("%1 on message %2").arg(QVariant::fromValue(failure).toString()).arg(number);
        client.DisconnectFromServer();
    });
    QSignalSpy ended(&client, &POP3Socket::disconnected);
    client.Connect();
    EXPECT_TRUE(ended.wait(30000));
    return told;
}

// A message past the bound is passed over to its end and told with its size, whether the server stated a size
// above the bound (in the reply or in its list), one far below or none at all; the session goes on with the next
// message and ends with QUIT. Up to the bound a message is taken whole, whatever size the server gave for it.
TEST(Pop3Socket, AMessagePastTheBoundIsPassedOverAndTheSessionGoesOn)
{
    const QByteArray atBound = messageOf(kBound);
    const QByteArray past = messageOf(kBound + 1);
    const QByteArray large = messageOf(3 * kBound);
    const QByteArray twoMegabytes = messageOf(2 << 20);
    const auto octets = [](const QByteArray &text) { return "+OK " + QByteArray::number(text.size()) + " octets\r\n"; };
    const struct
    {
        const char *name;
        QByteArray list; // the reply to LIST; none sent when empty
        QByteArray reply;
        QString told;
        qsizetype bound = kBound;
    } cases[] = {
        {"stated above the bound", {}, octets(large) + sent(large),
         QStringLiteral("message 2 too large: %1").arg(large.size())},
        {"no size, past the bound by a byte", {}, "+OK\r\n" + sent(past),
         QStringLiteral("message 2 too large: %1").arg(past.size())},
        {"no size, far past the bound", {}, "+OK message follows\r\n" + sent(large),
         QStringLiteral("message 2 too large: %1").arg(large.size())},
        // A server may follow a size with information of its own.
        {"listed above the bound",
         "+OK\r\n1 23\r\n2 " + QByteArray::number(large.size()) + " " + QByteArray(700, 'n') + "\r\n.\r\n",
         "+OK\r\n" + sent(large), QStringLiteral("message 2 too large: %1").arg(large.size())},
        {"at the bound", {}, "+OK\r\n" + sent(atBound), QStringLiteral("message 2 of %1").arg(kBound)},
        {"at the bound, stated", {}, octets(atBound) + sent(atBound), QStringLiteral("message 2 of %1").arg(kBound)},
        {"stated above the bound, smaller in fact", {}, "+OK 999999999 octets\r\n" + sent(atBound),
         QStringLiteral("message 2 of %1").arg(kBound)},
        {"listed far below what it is", "+OK\r\n1 23\r\n2 10\r\n.\r\n", "+OK\r\n" + sent(twoMegabytes),
         QStringLiteral("message 2 of %1").arg(twoMegabytes.size()), 4 << 20},
        // The size stated is only the server's word: past twice it and a line, a message is taken as one of no
        // stated size.
        {"stated far below, within the bound", {}, "+OK 10 octets\r\n" + sent(twoMegabytes),
         QStringLiteral("message 2 of %1").arg(twoMegabytes.size()), 4 << 20},
        {"stated far below, past the bound", {}, "+OK 10 octets\r\n" + sent(twoMegabytes),
         QStringLiteral("message 2 too large: %1").arg(twoMegabytes.size()), 1 << 20},
    };
    for (const auto &c : cases) {
        for (const qsizetype piece : {qsizetype(0), qsizetype(997)}) {
            SCOPED_TRACE(testing::Message() << c.name << (piece ? ", in small reads" : ", at once"));
            QList<QByteArray> answers{"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n", "+OK 2 99\r\n"};
            if (!c.list.isEmpty())
                answers << c.list;
            answers << c.reply << octets(kSmall) + sent(kSmall) << "+OK bye\r\n";
            AnsweringPeer peer("+OK ready\r\n", answers, true);
            ASSERT_TRUE(peer.isListening());
            peer.cutInto(piece);

            EXPECT_EQ(session(peer, !c.list.isEmpty(), c.bound),
                      QStringList({c.told, QStringLiteral("message 1 of %1").arg(kSmall.size())}));
            EXPECT_TRUE(peer.heard().endsWith("RETR 1\r\nQUIT\r\n")) << peer.heard().right(40).toStdString();
        }
    }
}

// A message whose reply never ends is still given up, told as one without end: a line without end inside it, stated
// or not, one stated far below what comes, and one stated at a size no message has, past the room that size gives.
// The session is dropped without QUIT, so the server carries out nothing of it.
TEST(Pop3Socket, AReplyWithoutEndIsGivenUpPastItsRoom)
{
    const qsizetype unsizedRoom = 2 * kBound + POP3Socket::kMaxLineBytes;
    // Lines of 80 bytes, that many of them and a hundred more.
    const auto linesPast = [](qsizetype bytes) {
        return QByteArray(bytes / 80 + 100, 'e').replace("e", QByteArray(78, 'e') + "\r\n");
    };
    // Past the room of a message stated at four times the bound or more.
    const QByteArray beyondAnyStatement = linesPast(8 * kBound + POP3Socket::kMaxLineBytes);
    const QByteArray endlessLine(unsizedRoom + 100, 'x');
    const struct
    {
        const char *name;
        QByteArray reply;
    } cases[] = {
        {"a line without end, stated", "+OK 100 octets\r\nSubject: x\r\n\r\n" + endlessLine},
        {"a line without end, no size", "+OK\r\nSubject: x\r\n\r\n" + endlessLine},
        {"stated far below what comes", "+OK 100 octets\r\n" + linesPast(unsizedRoom)},
        {"stated at the largest size", "+OK 9223372036854775807 octets\r\n" + beyondAnyStatement},
        {"stated at a thousand gigabytes", "+OK 1000000000000 octets\r\n" + beyondAnyStatement},
    };
    for (const auto &c : cases) {
        for (const qsizetype piece : {qsizetype(0), qsizetype(4093)}) {
            SCOPED_TRACE(testing::Message() << c.name << (piece ? ", in small reads" : ", at once"));
            AnsweringPeer peer("+OK ready\r\n", {"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n", "+OK 2 99\r\n", c.reply});
            ASSERT_TRUE(peer.isListening());
            peer.cutInto(piece);

            EXPECT_EQ(session(peer, false), QStringList({"MessageWithoutEnd on message 2"}));
            EXPECT_FALSE(peer.heard().contains("QUIT"));
        }
    }
}

// What a session told, and the listing as it stood after LIST and after UIDL.
struct Listed
{
    QStringList told;
    Pop3Listing sizes;
    Pop3Listing ids;
};

// Logs in, counts, lists the sizes and the unique ids when the server offers them, retrieves the highest message
// listed and quits.
Listed listingSession(quint16 port, int maxListed, qsizetype bound = POP3Socket::kMaxMessageBytes)
{
    POP3Socket client;
    client.Address = QStringLiteral("127.0.0.1");
    client.Port = port;
    client.username = QStringLiteral("dupont");
    client.password = QStringLiteral("secret");
    client.maxListedMessages = maxListed;
    client.maxMessageBytes = bound;
    Listed listed;
    bool listingSizes = false;
    const auto retrieveHighest = [&](const Pop3Listing &listing) {
        if (listing.messages() > 0)
            client.RetrieveMessage(listing.number(0));
        else
            client.DisconnectFromServer();
    };
    QObject::connect(&client, &POP3Socket::loginSuccessful, &client, &POP3Socket::CountMessages);
    QObject::connect(&client, &POP3Socket::messageCount, &client, [&] {
        listingSizes = true;
        client.ListSizes();
    });
    QObject::connect(&client, &POP3Socket::messageSizes, &client, [&](const Pop3Listing &listing) {
        listingSizes = false;
        listed.sizes = listing;
        if (client.uniqueIdsOffered())
            client.ListUniqueIds();
        else
            retrieveHighest(listing);
    });
    QObject::connect(&client, &POP3Socket::uniqueIds, &client, [&](const Pop3Listing &listing) {
        listed.ids = listing;
        retrieveHighest(listing);
    });
    QObject::connect(&client, &POP3Socket::messageReceived, &client, [&](int number, const EmailMessage &message) {
        listed.told << QStringLiteral("message %1 of %2").arg(number).arg(message.Source().size());
        client.DisconnectFromServer();
    });
    QObject::connect(&client, &POP3Socket::serverError, &client, [&](POP3Socket::Failure failure, const QString &,
                                                                     int number) {
        listed.told << QStringLiteral("%1 on message %2").arg(QVariant::fromValue(failure).toString()).arg(number);
        // A server that does not list the sizes may list the ids.
        if (failure == POP3Socket::Failure::NegativeReply && std::exchange(listingSizes, false)
            && client.uniqueIdsOffered())
            client.ListUniqueIds();
        else
            client.DisconnectFromServer();
    });
    QSignalSpy ended(&client, &POP3Socket::disconnected);
    client.Connect();
    EXPECT_TRUE(ended.wait(120000));
    return listed;
}

// The sizes and unique ids kept of messages from..to, as "number:size:id", "-" for none.
QStringList kept(const Listed &listed, int from, int to)
{
    QStringList lines;
    // Wide, so that a range up to the largest int ends.
    for (qint64 wide = from; wide <= to; ++wide) {
        const int number = int(wide);
        const qint64 size = listed.sizes.size(number);
        const QByteArray id = listed.ids.uniqueId(number);
        lines << QStringLiteral("%1:%2:%3")
                     .arg(number)
                     .arg(size < 0 ? QStringLiteral("-") : QString::number(size))
                     .arg(id.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(id));
    }
    return lines;
}

// A listing keeps the highest numbers listed up to its bound, whatever the count, each once as first listed: a number
// below them or listed again adds nothing, nor does a line past its bound, a line that is not "number value" or a
// number past any message's; an id listed for a message outside them names none of them. What lies past a line's
// bound is passed over and the session goes on, however long the line (one long line does not make the reply
// endless), up to a count at the largest int or past it. The same whether the lines come whole or cut anywhere.
TEST(Pop3Socket, AListingKeepsTheMessagesItCoversOnceEach)
{
    constexpr int kLargest = std::numeric_limits<int>::max();
    const QByteArray firstTen = "1 100\r\n2 100\r\n3 100\r\n4 100\r\n5 100\r\n6 100\r\n7 100\r\n8 100\r\n9 100\r\n"
                              "10 100\r\n";
    const struct
    {
        const char *name;
        QByteArray stat;
        QByteArray sizes;
        QByteArray ids;
        int maxListed;
        int highest; // the highest number listed, which the session retrieves
        int from;    // the first of the numbers shown in kept
        QStringList kept;
        QList<qsizetype> pieces;
    } cases[] = {
        {"past its bounds", "+OK 5 1500\r\n",
         "+OK 5 messages\r\n1 100\r\n3 300\r\n3 333\r\n4 400 " + QByteArray(1100, 'n')
             + "\r\n5 500 octets de texte\r\n6 600\r\n0 7\r\nx 7\r\n\r\n2147483648 7\r\n4294967301 7\r\n4 -4\r\n.\r\n",
         "+OK\r\n3 id-trois\r\n4 id quatre\r\n5 " + QByteArray(200, 'f')
             + "\r\n5 id-cinq\r\n2 id-deux\r\n6 id-six\r\n.\r\n",
         3, 6, 1, {"1:-:-", "2:-:-", "3:300:id-trois", "4:-:-", "5:500:id-cinq", "6:600:id-six", "7:-:-"}, {0, 5, 97}},
        // A size line of 2 MB and an id of 1 MB in a mailbox of 12, far past what a listing of 12 holds.
        {"one long line", "+OK 12 1200\r\n",
         "+OK\r\n" + firstTen + "11 100 " + QByteArray(2 << 20, 'n') + "\r\n12 100\r\n.\r\n",
         "+OK\r\n10 id-dix\r\n11 id-onze\r\n12 " + QByteArray(1 << 20, 'u') + "\r\n.\r\n",
         POP3Socket::kMaxListedMessages, 12, 10, {"10:100:id-dix", "11:-:-", "12:100:-", "13:-:-"}, {0, 4093}},
        {"a count at the largest int", "+OK 2147483647 0\r\n",
         "+OK\r\n2147483645 300\r\n2147483647 700\r\n2147483648 7\r\n1 100\r\n.\r\n",
         "+OK\r\n2147483646 id-b\r\n2147483647 id-a\r\n2147483647 id-c\r\n1 id-b\r\n.\r\n", 3, kLargest,
         kLargest - 3, {"2147483644:-:-", "2147483645:300:-", "2147483646:-:-", "2147483647:700:id-a"}, {0, 5}},
        // Not a count the program can take: the listing names the messages all the same.
        {"a count past the largest int", "+OK 4294967295 9207\r\n", "+OK\r\n2 10\r\n4 40\r\n.\r\n",
         "+OK\r\n2 a\r\n4 b\r\n.\r\n", 3, 4, 1, {"1:-:-", "2:10:a", "3:-:-", "4:40:b"}, {0}},
    };
    for (const auto &c : cases) {
        for (const qsizetype piece : c.pieces) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            AnsweringPeer peer("+OK ready\r\n", {"+OK\r\nUIDL\r\n.\r\n", "+OK\r\n", "+OK\r\n", c.stat, c.sizes,
                                                   c.ids, "+OK 23 octets\r\n" + sent(kSmall), "+OK bye\r\n"},
                               true);
            ASSERT_TRUE(peer.isListening());
            peer.cutInto(piece);

            const Listed listed = listingSession(peer.port(), c.maxListed);

            EXPECT_EQ(listed.told, QStringList({QStringLiteral("message %1 of %2").arg(c.highest).arg(kSmall.size())}));
            EXPECT_EQ(kept(listed, c.from, int(c.from + c.kept.size() - 1)), c.kept);
            EXPECT_TRUE(peer.heard().endsWith("RETR " + QByteArray::number(c.highest) + "\r\nQUIT\r\n"))
                << peer.heard().right(40).toStdString();
        }
    }
}

// Whatever a server sends or claims, what the socket takes in grows the memory by no more than the bound it holds
// a message to, and far less for a listing: listings of millions of lines past the count or within it, numbers far
// apart up to the largest int, millions of unique ids with or without the sizes (those outside the window kept in a
// set of fixed room), one message's id listed millions of times, a listing line of 200 MB, a message stated far below
// what comes, and one listed far below with no size stated; each hostile reply is still given up, and a long line
// only passed over. Each bound fails should what it holds grow with what the server sends. Served from a process of
// its own, so that only the socket's memory counts.
TEST(Pop3Socket, WhatAHostileServerSendsGrowsTheMemoryWithinItsBound)
{
    constexpr qsizetype kMiB = 1 << 20;
    const auto id = [](int number) { return QString::number(number).rightJustified(60, u'0'); };
    const struct
    {
        const char *session;
        double scale;
        qsizetype bound;
        QStringList told;
        QList<int> shown;    // the highest two numbers listed and one below the window
        QStringList kept;    // of those
        qsizetype mostGrowth;
    } cases[] = {
        // 2 million lines "n 10", nearly all past a count of 30,000: the highest 100,000 are kept.
        {"list-past-count", 0.1, POP3Socket::kMaxMessageBytes, {"ConnectionLost on message 2028999"},
         {1928999, 2028998, 2028999}, {"1928999:-:-", "2028998:10:-", "2028999:10:-"}, 8 * kMiB},
        // 2 million lines within the count: the listing keeps the highest 100,000.
        {"list-in-range", 0.1, POP3Socket::kMaxMessageBytes, {"ConnectionLost on message 2000000"},
         {1900000, 1999999, 2000000}, {"1900000:-:-", "1999999:10:-", "2000000:10:-"}, 8 * kMiB},
        // 214,748 numbers 10,000 apart up to the largest int: the highest 100,000 of them, whatever lies between.
        {"list-sparse", 1, POP3Socket::kMaxMessageBytes, {"ConnectionLost on message 2147480000"},
         {1147480000, 2147479999, 2147480000}, {"1147480000:-:-", "2147479999:-:-", "2147480000:10:-"}, 8 * kMiB},
        // 900,000 unique ids of 60 characters, the sizes listed first: 800,000 of them outside the window.
        {"uidl", 0.3, POP3Socket::kMaxMessageBytes, {"ConnectionLost on message 900000"}, {800000, 899999, 900000},
         {"800000:-:-", "899999:100:" + id(899999), "900000:100:" + id(900000)}, 24 * kMiB},
        // The same without the sizes: the ids draw the window.
        {"uidl-unlisted", 0.3, POP3Socket::kMaxMessageBytes,
         {"NegativeReply on message 0", "ConnectionLost on message 900000"}, {800000, 899999, 900000},
         {"800000:-:-", "899999:-:" + id(899999), "900000:-:" + id(900000)}, 16 * kMiB},
        // The highest number's id, then that number 3 million times again: the first id is kept, the others add
        // nothing.
        {"uidl-repeat", 1, POP3Socket::kMaxMessageBytes, {"ConnectionLost on message 3000000"},
         {2900000, 2999999, 3000000}, {"2900000:-:-", "2999999:-:-", "3000000:100:" + id(3000000)}, 8 * kMiB},
        // A line of 200 MB in a listing of 12: passed over, the sizes after it kept.
        {"list-long-line", 1, POP3Socket::kMaxMessageBytes, {"ConnectionLost on message 12"}, {0, 11, 12},
         {"0:-:-", "11:-:-", "12:100:-"}, 8 * kMiB},
        // Stated at 12,000,000 bytes, and more come without end: held up to the bound, whose room is taken at once,
        // so that the message is never copied as it passes its stated size; then passed over as one without end.
        {"stated-low", 0.1, 64 * kMiB, {"MessageWithoutEnd on message 1"}, {0, 0, 1}, {"0:-:-", "0:-:-", "1:100:-"},
         68 * kMiB},
        // Listed at 10,000 bytes, no size stated, without end: the bound, then passed over.
        {"listed-low", 1, 48 * kMiB, {"MessageWithoutEnd on message 1"}, {0, 0, 1}, {"0:-:-", "0:-:-", "1:10000:-"},
         52 * kMiB},
    };
    // The TLS library is loaded once, at the first socket: not what the socket takes in.
    QSslSocket::supportsSsl();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.session);
        const HostilePop3Peer peer(QString::fromLatin1(c.session), QString::number(c.scale));
        ASSERT_NE(peer.port(), 0);
        ASSERT_TRUE(resetResidentPeak());
        const std::size_t before = residentKib("VmHWM");

        const Listed listed = listingSession(peer.port(), POP3Socket::kMaxListedMessages, c.bound);

        const qsizetype growth = qsizetype(residentKib("VmHWM") - before) * 1024;
        RecordProperty(std::string(c.session) + " peak growth KiB", static_cast<int>(growth / 1024));
        EXPECT_LE(growth, c.mostGrowth) << "peak growth in bytes";
        EXPECT_EQ(listed.told, c.told);
        QStringList shown;
        for (const int number : c.shown)
            shown += kept(listed, number, number);
        EXPECT_EQ(shown, c.kept);
    }
}

} // namespace
