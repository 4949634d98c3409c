// A collection killed at random moments, a disk that fills up, and a server whose reply never ends: whatever stops a
// run, the next one stores every message exactly once, with its files and its index row, and the server lets go only
// of what is stored.
#include "platform/files.h"
#include "platform/pop3socket.h"
#include "platform/testing/pop3relay.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "kill_seed.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QThread>

#include <csignal>
#include <random>

namespace {

// Distinct mails, every third one with an attachment, so that a kill can fall into any step of storing one.
QByteArray mail(int n)
{
    QByteArray text = "Resultats du dossier " + QByteArray::number(n) + "\r\n";
    for (int line = 0; line < 40; ++line)
        text += "Ligne " + QByteArray::number(line) + " du compte rendu, valeurs dans les normes.\r\n";
    QByteArray source = "From: Laboratoire <labo@example.org>\r\nSubject: Dossier " + QByteArray::number(n)
                        + "\r\nMessage-ID: <" + QByteArray::number(n) + "@example.org>\r\nMIME-Version: 1.0\r\n";
    if (n % 3 != 0)
        return source + "Content-Type: text/plain\r\n\r\n" + text;
    return source + "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\nContent-Type: text/plain\r\n\r\n" + text
           + "--m\r\nContent-Type: application/pdf; name=\"cr" + QByteArray::number(n)
           + ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + QByteArray(6000, char('a' + n % 26)).toBase64()
           + "\r\n--m--\r\n";
}

class ReceiveFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isValid()) << "the private POP3 servers are not running (" ZEL_MAIL_SERVERS_ENV ")";
        account = server.createAccount();
        userFolder = qtest::qpath(home.path()) + "/Utilisateur1";
        inbox = userFolder + "/Entree";
    }

    void deliver(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray message = mail(++delivered);
            server.deliver(account, message);
            sent.insert(message);
        }
    }

    QProcess *startChild(QProcess &child, const QStringList &extra = {}, quint16 port = 0)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", qtest::qpath(home.path()));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(ZEL_RECEIVE_CHILD),
                    QStringList{userFolder, QString::number(port != 0 ? port : server.plainPort()), account.user,
                                account.password}
                        + extra);
        EXPECT_TRUE(child.waitForStarted());
        return &child;
    }

    // A run to its end, from the server at that port (the private server's by default), while this process goes on
    // serving its events; what it left on the status line. Its peak memory is kept in peakKb.
    QString runToTheEnd(const QStringList &extra = {}, quint16 port = 0)
    {
        QProcess child;
        QSignalSpy finished(&child, &QProcess::finished);
        startChild(child, extra, port);
        EXPECT_TRUE(finished.wait(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
        static const QRegularExpression peak(QStringLiteral("VmHWM:\\s*(\\d+) kB"));
        peakKb = peak.match(errors).captured(1).toLongLong();
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    }

    QStringList storedIds() const { return QDir(inbox).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }

    // Every message stored once, with its files, listed once in the index; nothing half-made left.
    void expectEachStoredOnce(const QSet<QByteArray> &expected)
    {
        const QStringList ids = storedIds();
        QSet<QByteArray> sources;
        for (const QString &id : ids) {
            const QString dir = inbox + "/" + id;
            sources.insert(files::readAll(dir + "/brut.txt").value_or("<no source>"));
            EXPECT_TRUE(QFileInfo::exists(dir + "/corps.txt")) << id.toStdString();
            EXPECT_TRUE(QFileInfo(dir + "/PJ").isDir()) << id.toStdString();
        }
        EXPECT_EQ(ids.size(), expected.size()) << ids.size() - sources.size() << " stored twice";
        EXPECT_EQ(sources, expected);
        EXPECT_TRUE(QDir(inbox).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).size() == ids.size())
            << "something half-made is left in the inbox";
        const QString index = userFolder + "/toc2.rdb";
        EXPECT_EQ(qtest::sqliteCli(index, "select dossier from messages where classeur='Entree' order by dossier"),
                  ids.join('\n'));
        EXPECT_EQ(qtest::sqliteCli(index, "PRAGMA integrity_check"), "ok");
    }

    Pop3TestServer server{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    Pop3TestServer::Account account;
    zeltest::TempDir home;
    QString userFolder;
    QString inbox;
    int delivered = 0;
    QSet<QByteArray> sent;
    qint64 peakKb = 0;
};

TEST_F(ReceiveFaults, RunsKilledAtRandomMomentsStoreEveryMessageExactlyOnce)
{
    constexpr int kKills = 60;
    const unsigned seed = killSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // From the start of the process to well into the storing of the messages.
    std::uniform_int_distribution<int> moment(5, 400);

    int kills = 0;
    int finished = 0;
    while (kills < kKills) {
        // New mail keeps coming, so that every run has some to store.
        deliver(3);
        QProcess child;
        startChild(child);
        if (child.waitForFinished(moment(random))) {
            ++finished;
            continue;
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        ++kills;
    }
    runToTheEnd();

    RecordProperty("kills", kills);
    RecordProperty("runs_finished", finished);
    RecordProperty("messages", delivered);
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    expectEachStoredOnce(sent);
}

// A power cut during a run can keep the index rows of the last messages stored while their files are lost. The next
// run deletes from the server only what it still finds whole; the rest it fetches again.
TEST_F(ReceiveFaults, AfterACutAMessageWhoseFilesWereLostIsFetchedAgain)
{
    deliver(200);
    QProcess child;
    startChild(child);
    // Killed once a few messages are stored: none of them has left the server.
    while (storedIds().size() < 5 && child.state() != QProcess::NotRunning)
        QThread::msleep(2);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_EQ(server.mailbox(account).size(), 200) << "the run ended before it could be cut";
    const QStringList cut = storedIds();
    ASSERT_GE(cut.size(), 3);
    // What the disk gave back: one source empty, one zeros, one directory gone.
    const QString empty = inbox + "/" + cut[0] + "/brut.txt";
    const QByteArray lostSource = *files::readAll(empty);
    QFile(empty).resize(0);
    QFile zeros(inbox + "/" + cut[1] + "/brut.txt");
    const QByteArray zeroedSource = *files::readAll(zeros.fileName());
    ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
    zeros.write(QByteArray(zeroedSource.size(), '\0'));
    zeros.close();
    const QByteArray goneSource = *files::readAll(inbox + "/" + cut[2] + "/brut.txt");
    QDir(inbox + "/" + cut[2]).removeRecursively();

    runToTheEnd();

    EXPECT_TRUE(server.mailbox(account).isEmpty());
    QMultiHash<QByteArray, QString> sources;
    for (const QString &id : storedIds())
        sources.insert(files::readAll(inbox + "/" + id + "/brut.txt").value_or(""), id);
    for (const QByteArray &source : {lostSource, zeroedSource, goneSource})
        EXPECT_EQ(sources.count(source), 1);
    for (const QByteArray &source : sent)
        EXPECT_TRUE(sources.contains(source));
}

TEST_F(ReceiveFaults, AFullDiskEndsTheRunAndOnlyStoredMessagesLeaveTheServer)
{
    deliver(3);
    // A message too big for what is left (here a limit on the size of any file) comes fourth from the top.
    const QByteArray big = "From: labo@example.org\r\nSubject: gros\r\nMessage-ID: <big@example.org>\r\n\r\n"
                           + QByteArray(200000, 'x') + "\r\n";
    server.deliver(account, big);
    deliver(3);

    const QString status = runToTheEnd({QString::number(100000)});

    EXPECT_TRUE(status.contains(QString::fromUtf8("le disque est plein"))) << status.toStdString();
    // The three on top were stored and left the server; the big one and those below it are all still there.
    const QList<QByteArray> left = server.mailbox(account);
    EXPECT_EQ(left, QList<QByteArray>({mail(1), mail(2), mail(3), big}));
    expectEachStoredOnce({mail(4), mail(5), mail(6)});

    // With room again, the next run takes the rest, each message once.
    runToTheEnd();
    EXPECT_TRUE(server.mailbox(account).isEmpty());
    QSet<QByteArray> all = sent;
    all.insert(big);
    expectEachStoredOnce(all);
}

// A server whose reply to a retrieval never ends, in lines or in one line without an end: the run stops, said in
// French, holding a few megabytes more than a message's bound at most (a message is held up to it, whatever size was
// stated); nothing is deleted on the server, and the next run, from a sane server, stores every message once.
TEST_F(ReceiveFaults, AReplyThatNeverEndsIsCutWithBoundedMemoryAndTheNextRunTakesEveryMessageOnce)
{
    struct Case
    {
        const char *name;
        QByteArray command; // the one whose reply never ends
        QByteArray head;
        QByteArray chunk; // repeated for ever
        QString status;
        qint64 heldKb; // the most the faulty reply may hold
    };
    const QString stopped = QString::fromUtf8(" ; la relève est arrêtée et aucun message n'a été effacé du serveur");
    const Case cases[] = {
        {"a message far past its stated size", "RETR 2", "+OK 3000 octets\r\n",
         QByteArray("Ligne du compte rendu qui ne finit pas.\r\n").repeated(1600),
         QString::fromUtf8("Erreur POP : le message 2 envoyé par le serveur 127.0.0.1 dépasse 513 Mo sans se terminer")
             + stopped,
         POP3Socket::kMaxMessageBytes / 1024},
        {"a reply line without an end", "STAT", "+OK 3 ", QByteArray(1 << 16, 'x'),
         QString::fromUtf8("Erreur POP : le serveur 127.0.0.1 envoie une ligne sans fin") + stopped, 0},
    };
    for (const Case &flood : cases) {
        SCOPED_TRACE(flood.name);
        deliver(3);
        // One command at a time, so that the faulty reply begins with nothing else under way.
        Pop3Relay relay(server.plainPort());
        relay.hidePipelining();
        relay.flood(flood.command, flood.head, flood.chunk);

        EXPECT_EQ(runToTheEnd({}, relay.port()), flood.status);
        const qint64 floodPeakKb = peakKb;
        EXPECT_GE(relay.flooded(), 1 << 20);
        EXPECT_EQ(server.mailbox(account).size(), 3);

        EXPECT_EQ(runToTheEnd(), "");
        EXPECT_TRUE(server.mailbox(account).isEmpty());
        expectEachStoredOnce(sent);
        // Against a run that took the same messages from a sane server.
        RecordProperty(std::string(flood.name) + " peak kB", floodPeakKb);
        RecordProperty(std::string(flood.name) + " sane run peak kB", peakKb);
        EXPECT_LT(floodPeakKb, peakKb + flood.heldKb + 8 * 1024);
    }
}

} // namespace
