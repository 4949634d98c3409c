// Receive runs against the private Dovecot servers: what reaches the inbox, what stays on the server, and in
// which order the run stores, indexes and deletes.
#include "transfer/pop.h"

#include "platform/files.h"
#include "platform/testing/answeringpeer.h"
#include "platform/testing/pop3testserver.h"
#include "recording_receive_host.h"
#include "temp_dir.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

// A clear message whose body has lines that start with a point, which POP3 must carry stuffed.
QByteArray clearMail(int n)
{
    return crlf("From: Dr Martin <martin@example.org>\n"
                "To: cabinet@example.org\n"
                "Subject: Resultats " + QByteArray::number(n) + "\n"
                "Message-ID: <" + QByteArray::number(n) + "@example.org>\n"
                "\n"
                "Texte du message " + QByteArray::number(n) + "\n"
                ".ligne qui commence par un point\n"
                "..et par deux\n");
}

const QByteArray kEncryptedSmime = crlf("From: x@example.org\n"
                                        "Subject: enveloppe\n"
                                        "MIME-Version: 1.0\n"
                                        "Content-Type: application/pkcs7-mime; smime-type=enveloped-data; name=smime.p7m\n"
                                        "Content-Transfer-Encoding: base64\n"
                                        "\n"
                                        "MIAGCSqGSIb3DQEHA6CAMIACAQAxggE=\n");

const QByteArray kSignedSmime = crlf("From: x@example.org\n"
                                     "Subject: signe\n"
                                     "MIME-Version: 1.0\n"
                                     "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\"; "
                                     "micalg=sha-256; boundary=\"sig\"\n"
                                     "\n"
                                     "--sig\n"
                                     "Content-Type: text/plain\n"
                                     "\n"
                                     "Texte signe\n"
                                     "--sig\n"
                                     "Content-Type: application/pkcs7-signature; name=smime.p7s\n"
                                     "Content-Transfer-Encoding: base64\n"
                                     "\n"
                                     "MIAGCSqGSIb3DQEHAqCAMIACAQEx\n"
                                     "--sig--\n");

// Encrypted S/MIME that carries the network's marker, in other letter case, and the network's container.
const QByteArray kContainer("ZELC-200\x00\x01\xff binary", 18);
const QByteArray kMarkedSmime = crlf("From: x@example.org\n"
                                     "Subject: reseau\n"
                                     "x-Zelvaron: 1\n"
                                     "MIME-Version: 1.0\n"
                                     "Content-Type: multipart/mixed; boundary=\"b1\"\n"
                                     "\n"
                                     "--b1\n"
                                     "Content-Type: text/plain\n"
                                     "\n"
                                     "#BINASCII1#texte chiffre#ENDBINASCII1#\n"
                                     "--b1\n"
                                     "Content-Type: application/x-pkcs7-mime; name=\"pj.zqz\"\n"
                                     "Content-Transfer-Encoding: base64\n"
                                     "\n"
                                     + kContainer.toBase64() + "\n"
                                     "--b1--\n");

// Clear mail with a text and an HTML version and an attachment.
const QByteArray kClearWithAttachment = crlf("From: x@example.org\n"
                                             "Subject: avec piece jointe\n"
                                             "MIME-Version: 1.0\n"
                                             "Content-Type: multipart/mixed; boundary=\"m\"\n"
                                             "\n"
                                             "--m\n"
                                             "Content-Type: multipart/alternative; boundary=\"a\"\n"
                                             "\n"
                                             "--a\n"
                                             "Content-Type: text/plain; charset=iso-8859-1\n"
                                             "Content-Transfer-Encoding: quoted-printable\n"
                                             "\n"
                                             "Compte rendu =E9crit\n"
                                             "--a\n"
                                             "Content-Type: text/html\n"
                                             "\n"
                                             "<p>Compte rendu</p>\n"
                                             "--a--\n"
                                             "--m\n"
                                             "Content-Type: application/pdf; name=\"cr.pdf\"\n"
                                             "Content-Transfer-Encoding: base64\n"
                                             "\n"
                                             "JVBERi0xLjQK\n"
                                             "--m--\n");

// A party on the line between the client and the server: it passes every byte on, and right after the
// server's go-ahead to STLS it adds, in clear, replies of its own that would hand the client a forged message.
class InjectingRelay : public QObject
{
public:
    InjectingRelay(quint16 serverPort, QByteArray injected) : m_serverPort(serverPort), m_injected(std::move(injected))
    {
        m_listener.listen(QHostAddress::LocalHost);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    quint16 port() const { return m_listener.serverPort(); }

private:
    void accept()
    {
        QTcpSocket *client = m_listener.nextPendingConnection();
        auto *server = new QTcpSocket(client);
        QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server] {
            const QByteArray bytes = client->readAll();
            m_stlsAsked = m_stlsAsked || bytes.startsWith("STLS");
            server->write(bytes);
        });
        QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
            QByteArray bytes = server->readAll();
            if (m_stlsAsked && !m_injectedOnce && bytes.startsWith("+OK")) {
                bytes += m_injected;
                m_injectedOnce = true;
            }
            client->write(bytes);
        });
        QObject::connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }

    QTcpServer m_listener;
    quint16 m_serverPort;
    QByteArray m_injected;
    bool m_stlsAsked = false;
    bool m_injectedOnce = false;
};

// Passes every byte between the client and the server, line by line from the server, and notes for each command
// of the client whether it came before anything of the reply to the previous one. It may also hide PIPELINING
// from the server's capabilities, as a server without it would answer.
class WatchingRelay : public QObject
{
public:
    WatchingRelay(quint16 serverPort, bool hidePipelining) : m_serverPort(serverPort), m_hidePipelining(hidePipelining)
    {
        m_listener.listen(QHostAddress::LocalHost);
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    quint16 port() const { return m_listener.serverPort(); }
    // Commands sent while the reply to the one before had not begun to come.
    int commandsSentAhead() const { return m_ahead; }
    const QStringList &commands() const { return m_commands; }

private:
    void accept()
    {
        QTcpSocket *client = m_listener.nextPendingConnection();
        auto *server = new QTcpSocket(client);
        QObject::connect(client, &QTcpSocket::readyRead, server, [this, client, server] {
            m_fromClient += client->readAll();
            for (qsizetype end; (end = m_fromClient.indexOf('\n')) >= 0;) {
                const QByteArray line = m_fromClient.left(end + 1);
                m_fromClient.remove(0, end + 1);
                if (!m_commands.isEmpty() && m_serverBytesAtLast == m_serverBytes)
                    ++m_ahead;
                m_serverBytesAtLast = m_serverBytes;
                m_commands << QString::fromLatin1(line.trimmed());
                server->write(line);
            }
        });
        QObject::connect(server, &QTcpSocket::readyRead, client, [this, client, server] {
            m_fromServer += server->readAll();
            const qsizetype end = m_fromServer.lastIndexOf('\n');
            if (end < 0)
                return;
            QByteArray lines = m_fromServer.left(end + 1);
            m_fromServer.remove(0, end + 1);
            m_serverBytes += lines.size();
            if (m_hidePipelining)
                lines.replace("\r\nPIPELINING\r\n", "\r\n");
            client->write(lines);
        });
        QObject::connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }

    QTcpServer m_listener;
    quint16 m_serverPort;
    bool m_hidePipelining;
    QByteArray m_fromClient;
    QByteArray m_fromServer;
    qint64 m_serverBytes = 0;
    qint64 m_serverBytesAtLast = 0;
    int m_ahead = 0;
    QStringList m_commands;
};

QString fileText(const QString &path)
{
    return QString::fromLatin1(files::readAll(path).value_or("<missing>"));
}

class ReceiveRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isValid()) << "the private POP3 servers are not running (" ZEL_MAIL_SERVERS_ENV ")";
        account = server.createAccount();
        inbox = QString::fromStdString(dir.path().string());
        client.frxfolder = inbox;
        client.Address = QStringLiteral("127.0.0.1");
        client.Port = server.plainPort();
        client.username = account.user;
        client.password = account.password;
        // Logged once the run has handled the deletion: the last one is made durable first, then QUIT follows.
        QObject::connect(&client, &POP3Socket::messageDeleted, [this](int n) {
            host.events << QStringLiteral("deleted %1").arg(n);
        });
    }

    // Starts a run as the engine does and waits for its end.
    void run()
    {
        QSignalSpy ended(&client, &POP3Socket::disconnected);
        client.fReceiveInProgress = true;
        client.Connect();
        ASSERT_TRUE(ended.wait(30000));
        EXPECT_FALSE(client.fReceiveInProgress);
    }

    QString messageDir(const QString &id) const { return QDir(inbox).filePath(id); }
    QStringList inboxIds() const { return QDir(inbox).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }

    Pop3TestServer server{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    Pop3TestServer::Account account;
    zeltest::TempDir dir;
    QString inbox;
    RecordingReceiveHost host;
    pop client{host};
};

// The same private Dovecot, as it is (it announces PIPELINING) and as a server without it.
class ReceivePipelining : public ReceiveRun, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ReceiveRun::SetUp();
        client.Port = relay.port();
    }
    bool announced() const { return GetParam(); }

    WatchingRelay relay{server.plainPort(), !GetParam()};
};

TEST_P(ReceivePipelining, FetchesFromTheHighestNumberAndDeletesEachMessageOnlyOnceItIsStored)
{
    for (int n = 1; n <= 3; ++n)
        server.deliver(account, clearMail(n));

    run();

    EXPECT_EQ(host.statusTexts,
              QStringList({QString::fromUtf8("Connexion POP établie"), "Mot de passe POP OK",
                           QString::fromUtf8("3 Messages trouvés"), "Reception message 3", "Reception message 2",
                           "Reception message 1", ""}));
    // With a pipeline the messages come while the deletions of those before are on their way; without one each
    // command waits for the reply before it. Either way a deletion follows the indexing of its message, and the
    // last one is made durable before QUIT.
    const QStringList pipelined{"status file -1",
                                "process 20120305-100007-1000", "index 20120305-100007-1000",
                                "process 20120305-100007-1001", "index 20120305-100007-1001",
                                "process 20120305-100007-1002", "index 20120305-100007-1002",
                                "deleted 3", "deleted 2", "durable", "deleted 1",
                                "wheel off", "beep", "inbox window", "status file 3"};
    const QStringList oneByOne{"status file -1",
                               "process 20120305-100007-1000", "index 20120305-100007-1000", "deleted 3",
                               "process 20120305-100007-1001", "index 20120305-100007-1001", "deleted 2",
                               "process 20120305-100007-1002", "index 20120305-100007-1002", "durable", "deleted 1",
                               "wheel off", "beep", "inbox window", "status file 3"};
    EXPECT_EQ(host.events, announced() ? pipelined : oneByOne);
    const QStringList pipelinedCommands{"STAT", "LIST", "UIDL", "RETR 3", "RETR 2", "RETR 1", "DELE 3", "DELE 2", "DELE 1", "QUIT"};
    const QStringList oneByOneCommands{"STAT", "LIST", "UIDL", "RETR 3", "DELE 3", "RETR 2", "DELE 2", "RETR 1", "DELE 1", "QUIT"};
    EXPECT_EQ(relay.commands().mid(relay.commands().indexOf("STAT")), announced() ? pipelinedCommands : oneByOneCommands);
    if (announced())
        EXPECT_GT(relay.commandsSentAhead(), 0);
    else
        EXPECT_EQ(relay.commandsSentAhead(), 0) << relay.commands().join(", ").toStdString();
    // Byte for byte as delivered: stuffed points removed, line ends kept, no POP3 framing.
    for (int n = 1; n <= 3; ++n) {
        const QString id = QStringLiteral("20120305-100007-%1").arg(1003 - n);
        EXPECT_EQ(files::readAll(messageDir(id) + "/brut.txt"), clearMail(n)) << id.toStdString();
        EXPECT_EQ(fileText(messageDir(id) + "/corpsbrut.txt"),
                  QStringLiteral("Texte du message %1\r\n.ligne qui commence par un point\r\n..et par deux\r\n").arg(n));
        EXPECT_TRUE(QDir(messageDir(id) + "/PJBrutes").isEmpty());
    }
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    EXPECT_TRUE(server.plainLog().contains("Login: user=<" + account.user + ">, method=PLAIN"));
}

TEST_P(ReceivePipelining, AQuitDuringTheRunEndsItOnceTheMessagesAskedForAreStoredWithTheirDeletionsCarriedOut)
{
    constexpr int kMessages = 10;
    for (int n = 1; n <= kMessages; ++n)
        server.deliver(account, clearMail(n));
    const QMetaObject::Connection quit =
        QObject::connect(&client, &POP3Socket::messageDeleted, &client, [this] { client.finishSoon(); });

    run();

    // The messages asked for when the quit came are stored and deleted too, then QUIT carries the deletions out:
    // what is on the server is exactly what is not in the inbox.
    const auto sourcesInInbox = [this] {
        QList<QByteArray> sources;
        for (const QString &id : inboxIds())
            sources << files::readAll(messageDir(id) + "/brut.txt").value_or("");
        return sources;
    };
    const QList<QByteArray> stored = sourcesInInbox();
    const QList<QByteArray> left = server.mailbox(account);
    EXPECT_GE(stored.size(), 2);
    EXPECT_GE(left.size(), 1);
    EXPECT_EQ(stored.size() + left.size(), kMessages);
    for (const QByteArray &source : left)
        EXPECT_FALSE(stored.contains(source));

    // The next run takes the rest: every message once.
    QObject::disconnect(quit);
    run();
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    const QList<QByteArray> all = sourcesInInbox();
    EXPECT_EQ(all.size(), kMessages);
    EXPECT_EQ(QSet<QByteArray>(all.begin(), all.end()).size(), kMessages);
}

// A message larger than the run takes in is never asked for: the server lists its size. The others are stored and
// deleted at QUIT as usual, and every run tells which message stayed and why, without fetching it again.
TEST_P(ReceivePipelining, AMessageTooLargeStaysOnTheServerAndTheOthersAreCollected)
{
    client.maxMessageBytes = 1 << 20;
    const QByteArray large = crlf("From: imagerie@example.org\nSubject: scanner\n\n")
                             + QByteArray(5 << 19, 'i').toBase64() + "\r\n";
    server.deliver(account, clearMail(1));
    server.deliver(account, large);
    server.deliver(account, clearMail(3));

    run();
    server.deliver(account, clearMail(4));
    run();

    EXPECT_EQ(inboxIds(), QStringList({"20120305-100007-1000", "20120305-100007-1001", "20120305-100007-1002"}));
    EXPECT_EQ(files::readAll(messageDir("20120305-100007-1002") + "/brut.txt"), clearMail(4));
    EXPECT_EQ(server.mailbox(account), QList<QByteArray>({large}));
    const QString said = QString::fromUtf8("Le message %1 (4 Mo) dépasse la taille que le programme accepte (1 Mo) ; il "
                                           "reste sur le serveur");
    EXPECT_EQ(host.statusTexts.filter(QStringLiteral("dépasse")), QStringList({said.arg(2), said.arg(1)}));
    EXPECT_EQ(host.statusTexts.last(), said.arg(1));
    const QStringList firstRun = announced() ? QStringList{"RETR 3", "RETR 1", "DELE 3", "DELE 1", "QUIT"}
                                             : QStringList{"RETR 3", "DELE 3", "RETR 1", "DELE 1", "QUIT"};
    const QStringList secondRun{"LIST", "RETR 2", "DELE 2", "QUIT"};
    EXPECT_EQ(relay.commands().filter(QRegularExpression("^(LIST|RETR|DELE|QUIT)")),
              QStringList("LIST") + firstRun + secondRun);
}

INSTANTIATE_TEST_SUITE_P(Server, ReceivePipelining, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "AnnouncesPipelining" : "WithoutPipelining";
                         });

TEST_F(ReceiveRun, LogsInWithApopWhenAsked)
{
    server.deliver(account, clearMail(1));
    client.encryptPassword = true;

    run();

    EXPECT_TRUE(host.statusTexts.contains(QString::fromUtf8("1 Message trouvé")));
    EXPECT_EQ(inboxIds(), QStringList({"20120305-100007-1000"}));
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    EXPECT_TRUE(server.plainLog().contains("Login: user=<" + account.user + ">, method=APOP"));
}

TEST_F(ReceiveRun, AWrongPasswordEndsTheRunWithTheServersReplyInView)
{
    server.deliver(account, clearMail(1));
    client.password = QStringLiteral("wrong");

    run();

    EXPECT_EQ(host.statusTexts, QStringList({QString::fromUtf8("Connexion POP établie"),
                                             "Erreur POP : le serveur 127.0.0.1 refuse l'identifiant ou le mot de "
                                             "passe (-ERR [AUTH] Authentication failed.)"}));
    EXPECT_EQ(host.events, QStringList({"status file -1", "wheel off", "status file 0"}));
    EXPECT_TRUE(inboxIds().isEmpty());
    EXPECT_EQ(server.mailbox(account), QList<QByteArray>({clearMail(1)}));
}

TEST_F(ReceiveRun, EncryptedSmimeWithoutTheMarkerStaysOnTheServer)
{
    // The rejected message is number 1, the last one fetched: the run ends without deleting it.
    for (const QByteArray &mail : {kEncryptedSmime, kClearWithAttachment, kMarkedSmime, kSignedSmime})
        server.deliver(account, mail);

    run();

    EXPECT_EQ(host.events, QStringList({"status file -1",
                                        "process 20120305-100007-1000", "index 20120305-100007-1000",
                                        "process 20120305-100007-1001", "index 20120305-100007-1001",
                                        "process 20120305-100007-1002", "index 20120305-100007-1002",
                                        "deleted 4", "deleted 3", "durable", "deleted 2",
                                        "wheel off", "beep", "inbox window", "status file 3"}));
    EXPECT_EQ(server.mailbox(account), QList<QByteArray>({kEncryptedSmime}));

    const QString signedDir = messageDir("20120305-100007-1000");
    EXPECT_EQ(fileText(signedDir + "/corpsbrut.txt"), "Texte signe");
    EXPECT_TRUE(QDir(signedDir + "/PJBrutes").isEmpty());

    // The marker saves the attachments, decoded, before processing starts.
    const QString markedDir = messageDir("20120305-100007-1001");
    EXPECT_EQ(fileText(markedDir + "/corpsbrut.txt"), "#BINASCII1#texte chiffre#ENDBINASCII1#");
    EXPECT_EQ(files::readAll(markedDir + "/PJBrutes/pj.zqz"), kContainer);

    const QString clearDir = messageDir("20120305-100007-1002");
    EXPECT_EQ(fileText(clearDir + "/corpsbrut.txt"), "Compte rendu =E9crit");
    EXPECT_TRUE(QDir(clearDir + "/PJBrutes").isEmpty());
}

TEST_F(ReceiveRun, AMessageThatCannotBeStoredStaysOnTheServerAndTheOthersStillCome)
{
    for (int n = 1; n <= 4; ++n)
        server.deliver(account, clearMail(n));
    host.failIndexing.insert("20120305-100007-1001");
    host.failProcessing.insert("20120305-100007-1002");

    run();

    EXPECT_EQ(host.events, QStringList({"status file -1",
                                        "process 20120305-100007-1000", "index 20120305-100007-1000",
                                        "process 20120305-100007-1001", "index 20120305-100007-1001",
                                        "process 20120305-100007-1002",
                                        "process 20120305-100007-1003", "index 20120305-100007-1003",
                                        "deleted 4", "durable", "deleted 1",
                                        "wheel off", "beep", "inbox window", "status file 2"}));
    EXPECT_EQ(host.statusTexts.last(),
              QString::fromUtf8("2 messages sont restés sur le serveur (message 3 : il n'a pas pu être ajouté à la "
                                "liste des messages ; message 2 : il n'a pas pu être traité)"));
    // Nothing is left of the messages that failed.
    EXPECT_EQ(inboxIds(), QStringList({"20120305-100007-1000", "20120305-100007-1003"}));
    EXPECT_EQ(server.mailbox(account), QList<QByteArray>({clearMail(2), clearMail(3)}));
}

TEST_F(ReceiveRun, ASessionCutShortStoresNothingTwice)
{
    for (int n = 1; n <= 3; ++n)
        server.deliver(account, clearMail(n));
    // The stored messages cannot be made durable: the session ends without QUIT, the server keeps them all.
    host.failSync = true;
    run();
    EXPECT_EQ(server.mailbox(account).size(), 3);
    EXPECT_EQ(inboxIds().size(), 3);

    host.failSync = false;
    host.events.clear();
    server.deliver(account, clearMail(4));
    run();

    // Recognised by their unique ids, the three are deleted without being fetched; only the new one is stored.
    EXPECT_EQ(host.events, QStringList({"status file -1",
                                        "process 20120305-100007-1003", "index 20120305-100007-1003",
                                        "deleted 3", "deleted 2", "deleted 1", "durable", "deleted 4",
                                        "wheel off", "beep", "inbox window", "status file 1"}));
    EXPECT_EQ(inboxIds().size(), 4);
    EXPECT_TRUE(server.mailbox(account).isEmpty());
}

// A line that drops in the middle of a run (the server stopped, the network gone) is said as such, not taken for
// the end of the messages; what was stored stays, and the next run takes the rest, each message once.
TEST_F(ReceiveRun, ALineCutDuringTheRunIsSaidAndTheNextRunTakesTheRestOnce)
{
    for (int n = 1; n <= 6; ++n)
        server.deliver(account, clearMail(n) + QByteArray(300000, 'x') + "\r\n");
    // The line drops as the first deletion is asked: at most the messages asked for by then can come in.
    QTcpServer line;
    ASSERT_TRUE(line.listen(QHostAddress::LocalHost));
    QObject::connect(&line, &QTcpServer::newConnection, [&] {
        QTcpSocket *toClient = line.nextPendingConnection();
        auto *toServer = new QTcpSocket(toClient);
        QObject::connect(toClient, &QTcpSocket::readyRead, toServer, [toClient, toServer] {
            const QByteArray bytes = toClient->readAll();
            if (bytes.contains("DELE")) {
                toServer->abort();
                toClient->abort();
                return;
            }
            toServer->write(bytes);
        });
        QObject::connect(toServer, &QTcpSocket::readyRead, toClient, [toClient, toServer] { toClient->write(toServer->readAll()); });
        toServer->connectToHost(QHostAddress::LocalHost, server.plainPort());
    });
    client.Port = line.serverPort();
    run();
    const QStringList stored = inboxIds();
    EXPECT_GE(stored.size(), 1);
    EXPECT_LT(stored.size(), 6);
    EXPECT_EQ(host.statusTexts.value(host.statusTexts.size() - 1),
              QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 a coupé la connexion, les messages non relevés "
                                "restent sur le serveur"));
    EXPECT_EQ(server.mailbox(account).size(), 6);

    client.Port = server.plainPort();
    run();
    EXPECT_EQ(inboxIds().size(), 6);
    EXPECT_TRUE(server.mailbox(account).isEmpty());
}

// A long run hands its stored messages to the disk by batches while it goes on; the rest, and the index, are made
// durable before QUIT. A batch that could not be synced ends the asking: what was stored still goes at QUIT once
// everything is durable, and the others stay on the server.
TEST_F(ReceiveRun, ALongRunSyncsItsMessagesByBatchesBeforeQuit)
{
    // The last batch is handed over with the last deletion: the rest must still be made durable before QUIT.
    const int total = 2 * pop::kDurableBatch;
    for (int n = 1; n <= total; ++n)
        server.deliver(account, clearMail(n));
    run();
    EXPECT_EQ(host.events.count("background sync"), 2);
    EXPECT_EQ(host.events.count("durable"), 1);
    EXPECT_GT(host.events.indexOf("durable"), host.events.lastIndexOf(QRegularExpression("^index ")));
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    EXPECT_EQ(inboxIds().size(), total);

    host.events.clear();
    host.failBackgroundSync = true;
    for (int n = 1; n <= total; ++n)
        server.deliver(account, clearMail(n));
    run();
    const qsizetype stored = host.events.filter(QRegularExpression("^index ")).size();
    EXPECT_EQ(host.events.count("background sync"), 1);
    EXPECT_EQ(host.events.count("durable"), 1);
    // The messages asked for ahead of the failure are stored; nothing more is asked for.
    EXPECT_GE(stored, pop::kDurableBatch);
    EXPECT_LE(stored, pop::kDurableBatch + pop::kRetrieveWindow);
    EXPECT_EQ(server.mailbox(account).size(), total - stored);
    EXPECT_TRUE(host.statusTexts.last().contains(QString::fromUtf8("le disque est plein")));
}

TEST_F(ReceiveRun, ACollectionAskedForWhileTheSessionEndsRunsAfterIt)
{
    server.deliver(account, clearMail(1));
    bool asked = false;
    // Right after the last deletion the run has let go of its flag and is saying goodbye.
    QObject::connect(&client, &POP3Socket::messageDeleted, &client, [&] {
        if (asked)
            return;
        asked = true;
        EXPECT_FALSE(client.fReceiveInProgress);
        server.deliver(account, clearMail(2));
        client.fReceiveInProgress = true;
        client.startRun();
    });
    QSignalSpy ended(&client, &POP3Socket::disconnected);

    client.fReceiveInProgress = true;
    client.Connect();
    while (ended.count() < 2)
        ASSERT_TRUE(ended.wait(30000));
    EXPECT_FALSE(client.fReceiveInProgress);

    EXPECT_EQ(host.events.count("status file -1"), 2);
    EXPECT_EQ(inboxIds().size(), 2);
    EXPECT_TRUE(server.mailbox(account).isEmpty());
}

// Some mailers put a whole attachment on one line: inside a message a line is bounded by the message's size alone,
// and it is taken in as it comes, over as many reads as it needs.
TEST_F(ReceiveRun, AMessageOfOneLineLongerThanAnyReplyLineIsStoredWhole)
{
    const QByteArray mail = crlf("From: labo@example.org\nSubject: imagerie\n\n.")
                            + QByteArray(3 * POP3Socket::kMaxLineBytes, 'Q') + "\r\n";
    server.deliver(account, mail);

    run();

    ASSERT_EQ(inboxIds(), QStringList({"20120305-100007-1000"}));
    EXPECT_EQ(files::readAll(messageDir(inboxIds().first()) + "/brut.txt"), mail);
    EXPECT_TRUE(server.mailbox(account).isEmpty());
}

// A session given up in the middle of a reply line leaves nothing of it to the next run of the same client: the
// next server's greeting is read as it is, and the error of the last run is not shown again.
TEST_F(ReceiveRun, ASessionGivenUpMidLineLeavesNothingToTheNext)
{
    server.deliver(account, clearMail(1));
    AnsweringPeer stalling("+OK ready <1.2@peer>\r\n", {"-ER"});
    ASSERT_TRUE(stalling.isListening());
    client.Port = stalling.port();
    client.idleTimeoutMs = 300;
    run();
    EXPECT_EQ(host.statusTexts.value(host.statusTexts.size() - 1),
              QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 ne répond pas (délai dépassé)"));

    client.Port = server.plainPort();
    client.idleTimeoutMs = 120000;
    run();

    EXPECT_EQ(inboxIds(), QStringList({"20120305-100007-1000"}));
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    EXPECT_EQ(host.statusTexts.value(host.statusTexts.size() - 1), QString());
}

TEST_F(ReceiveRun, AnEmptyMailboxEndsQuietly)
{
    run();

    EXPECT_EQ(host.statusTexts, QStringList({QString::fromUtf8("Connexion POP établie"), "Mot de passe POP OK",
                                             "Pas de courrier pour le moment !", ""}));
    EXPECT_EQ(host.events, QStringList({"status file -1", "wheel off", "status file 0"}));
}

TEST_F(ReceiveRun, UsesStlsAndSendsNoCredentialsToAServerWhoseCertificateDoesNotVerify)
{
    server.deliver(account, clearMail(1));
    client.Port = server.tlsPort();

    run();

    ASSERT_FALSE(host.statusTexts.isEmpty());
    EXPECT_TRUE(host.statusTexts.last().startsWith(
        QString::fromUtf8("Erreur POP : le certificat du serveur 127.0.0.1 est refusé (")))
        << host.statusTexts.last().toStdString();
    EXPECT_TRUE(inboxIds().isEmpty());
    EXPECT_EQ(server.mailbox(account), QList<QByteArray>({clearMail(1)}));
    EXPECT_FALSE(server.tlsLog().contains(account.user)) << "the server saw the account name";

    // The same server, its authority trusted: the login goes over TLS.
    client.setTrustedAuthorities(server.authority());
    run();

    EXPECT_EQ(inboxIds(), QStringList({"20120305-100007-1000"}));
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    const QString log = server.tlsLog();
    const qsizetype login = log.indexOf("Login: user=<" + account.user + ">");
    ASSERT_GE(login, 0);
    EXPECT_TRUE(log.mid(login, log.indexOf('\n', login) - login).contains("TLS"));
}

TEST_F(ReceiveRun, AttachmentsOfMarkedMailKeepTheirNamesInsideTheirFolder)
{
    const QByteArray mail = crlf("Subject: pieces\n"
                                 "X-ZELVARON: 1\n"
                                 "Content-Type: multipart/mixed; boundary=\"z\"\n"
                                 "\n"
                                 "--z\n"
                                 "Content-Type: text/plain\n"
                                 "\n"
                                 "texte\n"
                                 "--z\n"
                                 "Content-Type: application/octet-stream; name=\"pj.zqz\"\n"
                                 "Content-Transfer-Encoding: base64\n"
                                 "\n"
                                 "cHJlbWllcg==\n"
                                 "--z\n"
                                 "Content-Type: application/octet-stream; name=\"pj.zqz\"\n"
                                 "Content-Transfer-Encoding: base64\n"
                                 "\n"
                                 "c2Vjb25k\n"
                                 "--z\n"
                                 "Content-Type: application/octet-stream; name=\"../../../evil.sh\"\n"
                                 "Content-Transfer-Encoding: base64\n"
                                 "\n"
                                 "ZWNobw==\n"
                                 "--z\n"
                                 "Content-Type: application/octet-stream; name=\"qp.bin\"\n"
                                 "Content-Transfer-Encoding: quoted-printable\n"
                                 "\n"
                                 "non\n"
                                 "--z\n"
                                 "Content-Type: application/octet-stream\n"
                                 "Content-Transfer-Encoding: base64\n"
                                 "\n"
                                 "c2Fucw==\n"
                                 "--z--\n");
    server.deliver(account, mail);

    run();

    const QString attachments = messageDir("20120305-100007-1000") + "/PJBrutes";
    // Two attachments of one name both stay; a path in a name goes; other encodings and unnamed ones are skipped.
    EXPECT_EQ(QDir(attachments).entryList(QDir::Files, QDir::Name), QStringList({"evil.sh", "pj-1.zqz", "pj.zqz"}));
    EXPECT_EQ(fileText(attachments + "/pj.zqz"), "premier");
    EXPECT_EQ(fileText(attachments + "/pj-1.zqz"), "second");
    EXPECT_EQ(fileText(attachments + "/evil.sh"), "echo");
    EXPECT_TRUE(server.mailbox(account).isEmpty());
}

TEST_F(ReceiveRun, NothingThatArrivesInClearBeforeTheTlsHandshakeIsTakenForAReply)
{
    server.deliver(account, clearMail(1));
    const QByteArray forged = "+OK\r\n+OK\r\n+OK 1 60\r\n+OK\r\nSubject: forged\r\n\r\nfaux\r\n.\r\n+OK\r\n";
    InjectingRelay relay(server.tlsPort(), forged);
    client.Port = relay.port();
    client.setTrustedAuthorities(server.authority());

    run();

    // The genuine message came over TLS and left the server; nothing of the forged one was stored.
    ASSERT_EQ(inboxIds(), QStringList({"20120305-100007-1000"}));
    EXPECT_EQ(files::readAll(messageDir("20120305-100007-1000") + "/brut.txt"), clearMail(1));
    EXPECT_TRUE(server.mailbox(account).isEmpty());
}

TEST_F(ReceiveRun, MailBetweenTwoUsersIsKnownByItsArmourAndAnOverlongAttachmentNameStopsNothing)
{
    // As this program sends it: no marker, an armoured body and the container, here under a 300-byte name.
    const QString longName = QString(296, u'r') + ".zqz";
    const QByteArray armoured = crlf("From: Dr Martin <martin@example.org>\n"
                                     "Subject: resultats\n"
                                     "Content-Type: multipart/mixed; boundary=\"z\"\n"
                                     "\n"
                                     "--z\n"
                                     "Content-Type: text/plain\n"
                                     "\n"
                                     "Clef: martin.112\n"
                                     "#BINASCII1#texte chiffre#ENDBINASCII1#\n"
                                     "--z\n"
                                     "Content-Type: application/octet-stream; name=\"" + longName.toLatin1() + "\"\n"
                                     "Content-Transfer-Encoding: base64\n"
                                     "\n"
                                     + kContainer.toBase64() + "\n"
                                     "--z--\n");
    server.deliver(account, clearMail(1));
    server.deliver(account, armoured);
    server.deliver(account, clearMail(3));

    run();

    EXPECT_EQ(inboxIds().size(), 3);
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    const QStringList saved = QDir(messageDir("20120305-100007-1001") + "/PJBrutes").entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first(), QString(251, u'r') + ".zqz");
    EXPECT_EQ(files::readAll(messageDir("20120305-100007-1001") + "/PJBrutes/" + saved.first()), kContainer);
}

// The end of a session (a dropped line, the user quitting) that comes while a message is being stored waits for it:
// the message is stored whole, its attachments too, before the run ends; its server copy stays, and the next run
// recognises it.
TEST_F(ReceiveRun, ASessionEndingWhileAMessageIsStoredEndsOnceItIsStored)
{
    QByteArray mail = "Subject: pieces\r\nX-ZELVARON: 1\r\nContent-Type: multipart/mixed; boundary=\"z\"\r\n\r\n"
                      "--z\r\nContent-Type: text/plain\r\n\r\ntexte\r\n";
    for (const char *name : {"a.zqz", "b.zqz", "c.zqz"})
        mail += QByteArray("--z\r\nContent-Type: application/octet-stream; name=\"") + name
                + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\ncHJlbWllcg==\r\n";
    server.deliver(account, mail + "--z--\r\n");
    host.whileStoring = [this] { QTimer::singleShot(0, &client, [this] { client.AbandonSession(); }); };

    run();

    EXPECT_EQ(host.events, QStringList({"status file -1", "process 20120305-100007-1000", "index 20120305-100007-1000",
                                        "wheel off", "beep", "inbox window", "status file 1"}));
    EXPECT_EQ(QDir(messageDir("20120305-100007-1000") + "/PJBrutes").entryList(QDir::Files, QDir::Name),
              QStringList({"a.zqz", "b.zqz", "c.zqz"}));
    EXPECT_EQ(server.mailbox(account).size(), 1);

    host.whileStoring = {};
    host.events.clear();
    run();
    EXPECT_EQ(host.events, QStringList({"status file -1", "durable", "deleted 1", "wheel off", "status file 0"}));
    EXPECT_EQ(inboxIds(), QStringList({"20120305-100007-1000"}));
    EXPECT_TRUE(server.mailbox(account).isEmpty());
}

} // namespace
