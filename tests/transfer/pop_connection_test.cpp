// How a receive run ends when the server cannot be reached or stops answering.
#include "transfer/pop.h"

#include "recording_receive_host.h"
#include "temp_dir.h"

#include "platform/files.h"
#include "platform/message_files.h"
#include "platform/server_text.h"
#include "platform/testing/answeringpeer.h"
#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

void runTo(pop &client, quint16 port, const QString &address = QStringLiteral("127.0.0.1"))
{
    QSignalSpy ended(&client, &POP3Socket::disconnected);
    client.Address = address;
    client.Port = port;
    client.fReceiveInProgress = true;
    client.Connect();
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(client.fReceiveInProgress);
}

TEST(PopConnection, ARefusedConnectionEndsTheRunWithTheErrorInView)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    RecordingReceiveHost host;
    pop client(host);

    runTo(client, port);

    EXPECT_EQ(host.statusTexts, QStringList({"Erreur POP : le serveur 127.0.0.1 est injoignable"}));
    EXPECT_EQ(host.events, QStringList({"wheel off", "status file 0"}));
}

TEST(PopConnection, NoServerGivenSaysWhereToGiveIt)
{
    RecordingReceiveHost host;
    pop client(host);

    runTo(client, 110, QString());

    EXPECT_EQ(host.statusTexts,
              QStringList({QString::fromUtf8("Erreur POP : aucun serveur POP n'est indiqué ; indiquez-le dans les Préférences")}));
}

TEST(PopConnection, AServerThatStopsAnsweringIsGivenUpAndTheNextRunStartsAfresh)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    RecordingReceiveHost host;
    pop client(host);
    client.idleTimeoutMs = 200;

    runTo(client, silent.serverPort());
    runTo(client, silent.serverPort());

    const QStringList oneRun{QString::fromUtf8("Connexion POP établie"),
                             QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 ne répond pas (délai dépassé)")};
    EXPECT_EQ(host.statusTexts, oneRun + oneRun);
    EXPECT_EQ(host.events,
              QStringList({"status file -1", "wheel off", "status file 0", "status file -1", "wheel off", "status file 0"}));
}

// Answers every connection with the greeting, then drips one byte of `drip` at every tick, the line kept open.
class ScriptedPeer : public QObject
{
public:
    ScriptedPeer(QByteArray greeting, QByteArray drip) : m_greeting(std::move(greeting)), m_drip(std::move(drip))
    {
        m_listener.listen(QHostAddress::LocalHost);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *peer = m_listener.nextPendingConnection();
            peer->write(m_greeting);
            auto *tick = new QTimer(peer);
            QObject::connect(tick, &QTimer::timeout, peer, [this, peer] {
                if (!m_drip.isEmpty())
                    peer->write(m_drip.left(1));
            });
            tick->start(20);
        });
    }
    quint16 port() const { return m_listener.serverPort(); }

private:
    QTcpServer m_listener;
    QByteArray m_greeting;
    QByteArray m_drip;
};

// Bytes that never make a line do not count as an answer: the server is given up as one that stopped answering.
TEST(PopConnection, BytesThatNeverMakeALineDoNotHoldTheSessionOpen)
{
    ScriptedPeer peer("+OK POP3 ready\r\n", "x");
    RecordingReceiveHost host;
    pop client(host);
    client.idleTimeoutMs = 300;

    runTo(client, peer.port());

    EXPECT_EQ(host.statusTexts.last(), QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 ne répond pas (délai dépassé)"));
}

// A peer that is not a POP3 server (another service on the port, a wrong address) is said as such, with what it
// sent as the detail, in a readable form.
TEST(PopConnection, AGreetingThatIsNotPop3IsSaidWithTheRawReplyAsDetail)
{
    const QString said = QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 ne répond pas comme un serveur POP3 "
                                           "(vérifiez le nom du serveur dans les Préférences) ; réponse du serveur : ");
    const struct
    {
        QByteArray greeting;
        QString detail;
    } cases[] = {
        {"HTTP/1.1 400 Bad Request\r\n", "HTTP/1.1 400 Bad Request"},
        {"SSH-2.0-OpenSSH_9.2\r\n", "SSH-2.0-OpenSSH_9.2"},
        {QByteArray::fromHex("160301002a020a"), "????*?"},
        {QByteArray(300, 'A') + "\n", QString(120, u'A') + QString::fromUtf8("…")},
    };
    for (const auto &[greeting, detail] : cases) {
        SCOPED_TRACE(greeting.toStdString());
        ScriptedPeer peer(greeting, {});
        RecordingReceiveHost host;
        pop client(host);

        runTo(client, peer.port());

        EXPECT_EQ(host.statusTexts.last(), said + detail);
    }
}

// The server's own line in an error is shown only as far as a person reads it, however long it is: a refused
// password, and a refused command once the messages are counted.
TEST(PopConnection, AServersLongRefusalIsShownByItsStart)
{
    const QByteArray line = "-ERR [AUTH]\tno " + QByteArray(POP3Socket::kMaxLineBytes - 16, 'x');
    const QString shown = "-ERR [AUTH]?no " + QString(servertext::kReadableChars - 15, u'x') + QString::fromUtf8("…");
    const struct
    {
        QList<QByteArray> answers;
        QString said;
    } cases[] = {
        {{"-ERR\r\n", "+OK\r\n", line + "\r\n", "+OK bye\r\n"},
         QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 refuse l'identifiant ou le mot de passe (") + shown + ')'},
        {{"-ERR\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 10\r\n", "+OK\r\n1 10\r\n.\r\n", line + "\r\n", "+OK bye\r\n"},
         QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 n'a pas donné le message 1 (") + shown + ')'},
    };
    for (const auto &[answers, said] : cases) {
        SCOPED_TRACE(said.toStdString());
        AnsweringPeer peer("+OK ready\r\n", answers);
        ASSERT_TRUE(peer.isListening());
        RecordingReceiveHost host;
        pop client(host);
        client.username = QStringLiteral("jean");
        client.password = QStringLiteral("s3cret");

        runTo(client, peer.port());

        ASSERT_TRUE(host.statusTexts.join('|').contains(said)) << qPrintable(host.statusTexts.join('\n').left(2000));
    }
}

// A TLS handshake that fails for another reason than the server's certificate is said as such, with the reason.
TEST(PopConnection, AFailedHandshakeIsNotTakenForARefusedCertificate)
{
    AnsweringPeer peer("+OK POP3 ready\r\n", {"+OK\r\nSTLS\r\n.\r\n", "+OK Begin TLS\r\n"}, true);
    ASSERT_TRUE(peer.isListening());
    RecordingReceiveHost host;
    pop client(host);

    runTo(client, peer.port());

    EXPECT_TRUE(host.statusTexts.last().startsWith(
        QString::fromUtf8("Erreur POP : la connexion chiffrée avec le serveur 127.0.0.1 a échoué (")))
        << qPrintable(host.statusTexts.last());
}

// Every read from the server is bounded, however many reads the bytes take: a reply line past its bound, or a
// message past any real one's room and the size the server gave for it, ends the run with nothing deleted.
TEST(PopConnection, ALineOrAMessageWithoutEndIsGivenUp)
{
    const QString nothingDeleted =
        QString::fromUtf8(" ; la relève est arrêtée et aucun message n'a été effacé du serveur");
    const QByteArray endless(POP3Socket::kMaxLineBytes + 1, 'x');
    // The room of a message's reply at a bound of 1 Mo, and a line more.
    const QByteArray endlessMessage(3 << 20, 'x');
    const struct
    {
        QByteArray greeting;
        QList<QByteArray> answers;
        QString said;
    } cases[] = {
        {"+OK " + endless, {}, QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 envoie une ligne sans fin") + nothingDeleted},
        {"+OK ready\r\n",
         {"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n", "+OK 1 10\r\n", "+OK\r\n1 10\r\n.\r\n",
          "+OK 10 octets\r\n" + QByteArray(20, 'y') + endlessMessage},
         QString::fromUtf8("Erreur POP : le message 1 envoyé par le serveur 127.0.0.1 dépasse 3 Mo sans se terminer")
             + nothingDeleted},
    };
    for (const auto &[greeting, answers, said] : cases) {
        SCOPED_TRACE(said.toStdString());
        AnsweringPeer peer(greeting, answers);
        ASSERT_TRUE(peer.isListening());
        RecordingReceiveHost host;
        pop client(host);
        client.maxMessageBytes = 1 << 20;

        runTo(client, peer.port());

        EXPECT_EQ(host.statusTexts.last(), said);
        EXPECT_FALSE(host.events.join(' ').contains("process"));
    }
}

// A message too large for the run, from a server that lists neither the unique ids nor, at first, the sizes, and
// states no size in its replies: it is passed over as it comes, said with its size, and the run goes on; the others
// are stored and deleted at QUIT, the large one is not. A quit that comes while it is passed over ends the run once
// it is, with QUIT. Listed at a size no message has, it is not asked for, and said so in figures that hold. One that
// states less than it sends is taken whole up to the bound, or past it passed over the same way.
TEST(PopConnection, AMessageTooLargeIsPassedOverOrNotAskedForAndTheRunGoesOn)
{
    const QByteArray small = "Subject: petit\r\n\r\nTexte.\r\n.\r\n";
    const QByteArray large = "Subject: scanner\r\n\r\n" + QByteArray(5 << 19, 'i') + "\r\n.\r\n";
    const QString said = QString::fromUtf8("Le message 2 (%1 Mo) dépasse la taille que le programme accepte (1 Mo) ; il "
                                           "reste sur le serveur");
    const QList<QByteArray> login{"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n", "+OK 3 99\r\n"};
    const QList<QByteArray> unlisted{"-ERR no LIST\r\n", "+OK\r\n" + small, "+OK\r\n", "+OK\r\n" + large,
                                     "+OK\r\n" + small, "+OK\r\n", "+OK bye\r\n"};
    // Both far past twice the size they state, and a line more; one within a bound of 4 Mo, one past it.
    const auto statedAtAThird = [](const QByteArray &text) {
        return "+OK " + QByteArray::number(text.size() / 3) + " octets\r\n" + text;
    };
    const QByteArray longer = "Subject: compte rendu\r\n\r\n" + QByteArray(15 << 18, 'c') + "\r\n.\r\n";
    const QByteArray scan = "Subject: scanner\r\n\r\n" + QByteArray(11 << 19, 'i') + "\r\n.\r\n";
    const QList<QByteArray> firstOne{"-ERR no LIST\r\n", "+OK\r\n" + small, "+OK\r\n"};
    const QList<QByteArray> lastOne{"+OK\r\n" + small, "+OK\r\n", "+OK bye\r\n"};
    const struct
    {
        const char *name;
        QList<QByteArray> answers;
        bool quitDuringIt;
        QStringList commands;
        QStringList stored;
        QString status;
        qsizetype bound = 1 << 20;
    } cases[] = {
        {"a whole run", login + unlisted, false,
         {"STAT", "LIST", "RETR 3", "DELE 3", "RETR 2", "RETR 1", "DELE 1", "QUIT"},
         {"20120305-100007-1000", "20120305-100007-1001"}, said.arg(3)},
        {"a quit while it is passed over", login + unlisted, true, {"STAT", "LIST", "RETR 3", "DELE 3", "RETR 2", "QUIT"},
         {"20120305-100007-1000"}, said.arg(3)},
        {"listed at the largest size",
         login + QList<QByteArray>{"+OK\r\n1 23\r\n2 9223372036854775807 (scanner)\r\n3 23\r\n.\r\n", "+OK\r\n" + small,
                                   "+OK\r\n", "+OK\r\n" + small, "+OK\r\n", "+OK bye\r\n"},
         false, {"STAT", "LIST", "RETR 3", "DELE 3", "RETR 1", "DELE 1", "QUIT"},
         {"20120305-100007-1000", "20120305-100007-1001"}, said.arg("8796093022208")},
        {"stated at a third, within the bound",
         login + firstOne + QList<QByteArray>{statedAtAThird(longer), "+OK\r\n"} + lastOne, false,
         {"STAT", "LIST", "RETR 3", "DELE 3", "RETR 2", "DELE 2", "RETR 1", "DELE 1", "QUIT"},
         {"20120305-100007-1000", "20120305-100007-1001", "20120305-100007-1002"}, QString(), 4 << 20},
        {"stated at a third, past the bound", login + firstOne + QList<QByteArray>{statedAtAThird(scan)} + lastOne,
         false, {"STAT", "LIST", "RETR 3", "DELE 3", "RETR 2", "RETR 1", "DELE 1", "QUIT"},
         {"20120305-100007-1000", "20120305-100007-1001"},
         QString::fromUtf8("Le message 2 (6 Mo) dépasse la taille que le programme accepte (4 Mo) ; il reste sur le "
                           "serveur"),
         4 << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AnsweringPeer peer("+OK ready\r\n", c.answers);
        ASSERT_TRUE(peer.isListening());
        const zeltest::TempDir inbox;
        RecordingReceiveHost host;
        pop client(host);
        client.frxfolder = QString::fromStdString(inbox.path().string());
        client.maxMessageBytes = c.bound;
        // Once message 3 is deleted, RETR 2 has gone out: the quit comes as the large message begins to arrive.
        if (c.quitDuringIt)
            QObject::connect(&client, &POP3Socket::messageDeleted, &client, [&] { client.finishSoon(); });

        runTo(client, peer.port());

        EXPECT_EQ(host.statusTexts.last(), c.status);
        QStringList stored;
        for (const QString &event : host.events.filter(QRegularExpression("^index ")))
            stored << event.mid(6);
        EXPECT_EQ(stored, c.stored);
        EXPECT_TRUE(host.events.join(' ').contains("durable"));
        EXPECT_EQ(QString::fromLatin1(peer.heard()).split("\r\n", Qt::SkipEmptyParts).mid(3), c.commands);
    }
}

// What stays on the server is told in full at the run's end: every message too large, the first five by number and
// size and the others counted, then the messages beyond those the run takes into account.
TEST(PopConnection, WhatStaysOnTheServerIsToldInFull)
{
    const QString bound =
        QString::fromUtf8(" dépassent la taille que le programme accepte (1 Mo) ; ils restent sur le serveur");
    const struct
    {
        int count;
        int listed; // the messages the run takes into account
        QString status;
    } cases[] = {
        {3, 2,
         "Les messages 3 (2 Mo) et 2 (2 Mo)" + bound
             + QString::fromUtf8(" ; le serveur annonce 3 messages : cette relève prend les 2 derniers, dont aucun "
                                 "n'a été effacé du serveur ; les relèves suivantes ne prendront l'autre qu'une fois "
                                 "des messages retirés du serveur")},
        {8, 6,
         "Les messages 8 (2 Mo), 7 (2 Mo), 6 (2 Mo), 5 (2 Mo), 4 (2 Mo) et 1 autre" + bound
             + QString::fromUtf8(" ; le serveur annonce 8 messages : cette relève prend les 6 derniers, dont aucun "
                                 "n'a été effacé du serveur ; les relèves suivantes ne prendront les 2 autres qu'une "
                                 "fois des messages retirés du serveur")},
        {7, 7, "Les messages 7 (2 Mo), 6 (2 Mo), 5 (2 Mo), 4 (2 Mo), 3 (2 Mo) et 2 autres" + bound},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        QByteArray sizes = "+OK\r\n";
        for (int n = 1; n <= c.count; ++n)
            sizes += QByteArray::number(n) + " 2097152\r\n";
        AnsweringPeer peer("+OK ready\r\n", {"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n",
                                               "+OK " + QByteArray::number(c.count) + " 99\r\n", sizes + ".\r\n",
                                               "+OK bye\r\n"});
        ASSERT_TRUE(peer.isListening());
        const zeltest::TempDir inbox;
        RecordingReceiveHost host;
        pop client(host);
        client.frxfolder = QString::fromStdString(inbox.path().string());
        client.maxMessageBytes = 1 << 20;
        client.maxListedMessages = c.listed;

        runTo(client, peer.port());

        EXPECT_EQ(host.statusTexts.last(), c.status);
        EXPECT_EQ(QString::fromLatin1(peer.heard()).split("\r\n", Qt::SkipEmptyParts).mid(3),
                  QStringList({"STAT", "LIST", "QUIT"}));
    }
}

// A server that lists its messages in no way and counts past the largest number: the messages are taken as numbered
// up to that number, the highest first, and the run's end tells the count the server gave.
TEST(PopConnection, ACountPastTheLargestNumberWithoutAListingIsTakenUpToIt)
{
    const QByteArray small = "+OK\r\nSubject: petit\r\n\r\nTexte.\r\n.\r\n";
    AnsweringPeer peer("+OK ready\r\n", {"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n", "+OK 4294967295 0\r\n",
                                         "-ERR no LIST\r\n", small, "+OK\r\n", small, "+OK\r\n", "+OK bye\r\n"});
    ASSERT_TRUE(peer.isListening());
    const zeltest::TempDir inbox;
    RecordingReceiveHost host;
    pop client(host);
    client.frxfolder = QString::fromStdString(inbox.path().string());
    client.maxListedMessages = 2;

    runTo(client, peer.port());

    EXPECT_EQ(QString::fromLatin1(peer.heard()).split("\r\n", Qt::SkipEmptyParts).mid(3),
              QStringList({"STAT", "LIST", "RETR 2147483647", "DELE 2147483647", "RETR 2147483646", "DELE 2147483646",
                           "QUIT"}));
    EXPECT_EQ(host.statusTexts.last(),
              QString::fromUtf8("Le serveur annonce 4294967295 messages, un nombre que le programme ne peut pas prendre "
                                "; il s'en tient à 2147483647 ; cette relève prend les 2 derniers, les 2147483645 "
                                "autres restent sur le serveur pour les relèves suivantes"));
}

// A session cut before the end of the messages it took into account promises nothing of the others: its error says
// that what was not collected stays on the server.
TEST(PopConnection, ARunCutShortPromisesNothingOfTheMessagesBeyondIt)
{
    AnsweringPeer peer("+OK ready\r\n",
                       {"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n", "+OK 3 300\r\n", "+OK\r\n1 100\r\n2 100\r\n3 100\r\n.\r\n"},
                       true);
    ASSERT_TRUE(peer.isListening());
    const zeltest::TempDir inbox;
    RecordingReceiveHost host;
    pop client(host);
    client.frxfolder = QString::fromStdString(inbox.path().string());
    client.maxListedMessages = 2;

    runTo(client, peer.port());

    EXPECT_EQ(host.statusTexts.last(), QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 a coupé la connexion, les "
                                                         "messages non relevés restent sur le serveur"));
    EXPECT_TRUE(QString::fromLatin1(peer.heard()).endsWith("RETR 3\r\n"));
}

// A server that ends the connection right after its last reply: a message that came whole before the close is taken,
// however long; one whose end never came is not. Either way the run then says the connection was cut.
TEST(PopConnection, AMessageFollowedByACloseIsTakenBeforeTheCloseIsTold)
{
    const QString cut = QString::fromUtf8(
        "Erreur POP : le serveur 127.0.0.1 a coupé la connexion, les messages non relevés restent sur le serveur");
    for (const qsizetype size : {1'000, 300'000, 1'000'000, 3'000'000}) {
        QByteArray message = "Subject: gros\r\n\r\n";
        while (message.size() < size)
            message += QByteArray(78, 'a') + "\r\n";
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(testing::Message() << size << (whole ? " bytes, whole" : " bytes, without its end"));
            AnsweringPeer peer("+OK ready\r\n", {"+OK\r\n.\r\n", "+OK\r\n", "+OK\r\n",
                                                 "+OK 1 " + QByteArray::number(message.size()) + "\r\n",
                                                 "+OK\r\n1 " + QByteArray::number(message.size()) + "\r\n.\r\n",
                                                 "+OK message follows\r\n" + message + (whole ? ".\r\n" : "")});
            ASSERT_TRUE(peer.isListening());
            peer.closeAfterLastAnswer();
            const zeltest::TempDir inbox;
            RecordingReceiveHost host;
            pop client(host);
            client.frxfolder = QString::fromStdString(inbox.path().string());

            runTo(client, peer.port());

            const QStringList taken{"process 20120305-100007-1000", "index 20120305-100007-1000"};
            EXPECT_EQ(host.events.filter(QRegularExpression("^(process|index) ")), whole ? taken : QStringList());
            if (whole) {
                const QString source = client.frxfolder + "/20120305-100007-1000/" + messagefiles::kSource;
                EXPECT_TRUE(files::readAll(source) == message) << "the stored source differs";
            }
            EXPECT_EQ(host.statusTexts.last(), cut);
        }
    }
}

} // namespace
