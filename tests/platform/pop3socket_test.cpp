// The POP3 socket at its bound on a message: what it holds, what it passes over and when it gives the server up,
// whether the bytes come at once or in many small reads.
#include "platform/pop3socket.h"

#include "platform/testing/answeringpeer.h"
#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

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
// above the bound (in the reply or in its list) or none at all; the session goes on with the next message and ends
// with QUIT. Up to the bound a message is taken whole, whatever size the server gave for it.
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

// A hostile reply is still given up: a line without end inside a message, stated or not, a message far longer than
// stated, and one stated at a size no message has. The session is dropped without QUIT, so the server carries out
// nothing of it.
TEST(Pop3Socket, AReplyWithoutEndIsGivenUpPastItsRoom)
{
    const qsizetype unsizedRoom = 2 * kBound + POP3Socket::kMaxLineBytes;
    // Lines of 80 bytes, that many of them and a hundred more.
    const auto linesPast = [](qsizetype bytes) {
        return QByteArray(bytes / 80 + 100, 'e').replace("e", QByteArray(78, 'e') + "\r\n");
    };
    // Past the room of a message stated at four times the bound or more.
    const QByteArray beyondAnyStatement = linesPast(8 * kBound + POP3Socket::kMaxLineBytes);
    const QByteArray endlessLine(POP3Socket::kMaxLineBytes + 300, 'x');
    const struct
    {
        const char *name;
        QByteArray reply;
    } cases[] = {
        {"a line without end, stated", "+OK 100 octets\r\nSubject: x\r\n\r\n" + endlessLine},
        {"a line without end, no size", "+OK\r\nSubject: x\r\n\r\n" + QByteArray(unsizedRoom + 100, 'x')},
        {"stated far below what comes", "+OK 100 octets\r\n" + linesPast(POP3Socket::kMaxLineBytes)},
        {"stated at the largest size", "+OK 9223372036854775807 octets\r\n" + beyondAnyStatement},
        {"stated at a thousand gigabytes", "+OK 1000000000000 octets\r\n" + beyondAnyStatement},
    };
    for (const auto &c : cases) {
        for (const qsizetype piece : {qsizetype(0), qsizetype(4093)}) {
            SCOPED_TRACE(testing::Message() << c.name << (piece ? ", in small reads" : ", at once"));
            AnsweringPeer peer("+OK ready\r\n", {"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n", "+OK 2 99\r\n", c.reply});
            ASSERT_TRUE(peer.isListening());
            peer.cutInto(piece);

            EXPECT_EQ(session(peer, false), QStringList({"ReplyTooLong on message 2"}));
            EXPECT_FALSE(peer.heard().contains("QUIT"));
        }
    }
}

} // namespace
