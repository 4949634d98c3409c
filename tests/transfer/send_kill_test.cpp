// Send runs killed at random moments: whatever stops a run, the next ones deliver every queued message, a kill
// repeats at most the one message the server had just accepted, and the index follows the folders.
#include "engine/gestionmail.h"
#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/testing/mailoracle.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/smtptestserver.h"
#include "platform/testing/testsupport.h"
#include "kill_seed.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <csignal>
#include <random>

namespace {

using qtest::sqliteCli;

class SendFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(servers.isValid()) << "the SMTP test servers are not running (" ZEL_MAIL_SERVERS_ENV ")";
        userFolder = qtest::qpath(home.path()) + "/Utilisateur1";
        recipient = SmtpTestServer::uniqueName("tue");
    }

    // Queued as the composer queues them, by an engine that is gone before any run starts; each batch a minute
    // after the one before, as ids are made of the time and a counter that starts again with each engine.
    QStringList queue(int count)
    {
        QStringList ids;
        EngineWorld world(QDateTime(QDate(2012, 3, 5), QTime(10, queued / count)));
        gestionmail engine(world.services());
        world.windows.engine = &engine;
        engine.initcreate(userFolder);
        for (int i = 0; i < count; ++i) {
            const QString subject = QStringLiteral("Dossier %1").arg(++queued);
            const QString id = engine.createemptynewmessagefolder();
            const QString dir = engine.fclasseurs[userfolder::kOutbox] + u'/' + id;
            {
                auto db = engine.opendbforwrmessage(dir);
                db->execute(QStringLiteral("insert into infos (token,value1,value2,valueA) values (?,?,?,0)"),
                            {"Subject", subject, ""});
                db->execute(QStringLiteral("insert into infos (token,value1,value2,valueA) values (?,?,?,0)"),
                            {"To", recipient + "@example.org", "En Clair"});
                db->commit();
            }
            QFile body(dir + "/corps.txt");
            EXPECT_TRUE(body.open(QIODevice::WriteOnly));
            body.write(subject.toUtf8() + "\r\n" + QByteArray(20000, 'r').replace(70, 2, "\r\n") + "\r\n");
            body.close();
            engine.Load1Message(userfolder::kOutbox, dir);
            ids << id;
        }
        return ids;
    }

    // A run to its end; its message boxes.
    QString runToTheEnd()
    {
        QProcess child;
        start(child);
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    }

    void start(QProcess &child)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", qtest::qpath(home.path()));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(ZEL_SEND_CHILD),
                    QStringList{userFolder, QString::number(servers.port(SmtpTestServer::Kind::NoAuth))});
        ASSERT_TRUE(child.waitForStarted());
    }

    // How many times the server received each subject.
    QMap<QString, int> receivedSubjects() const
    {
        QMap<QString, int> subjects;
        for (const SmtpTestServer::Delivery &delivery : servers.delivered(recipient))
            ++subjects[parseMail(delivery.message).subject];
        return subjects;
    }

    QStringList folderEntries(const QString &folder) const
    {
        return QDir(userFolder + u'/' + folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                           QDir::Name);
    }
    QString indexed(const QString &folder) const
    {
        return sqliteCli(userFolder + "/toc2.rdb",
                         "select dossier from messages where classeur='" + folder + "' order by dossier");
    }

    SmtpTestServer servers{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    zeltest::TempDir home;
    QString userFolder;
    QString recipient;
    int queued = 0;
};

TEST_F(SendFaults, RunsKilledAtRandomMomentsDeliverEveryMessageAndRepeatAtMostOnePerKill)
{
    constexpr int kRounds = 10;
    constexpr int kMessages = 20;
    const unsigned seed = killSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A whole run of 20 takes about 100 ms here, start-up included.
    std::uniform_int_distribution<int> moment(5, 150);

    QStringList ids;
    int kills = 0;
    for (int round = 0; round < kRounds; ++round) {
        ids += queue(kMessages);
        // Killed until a run ends by itself; on a slow machine the ninth run of a round is let finish.
        for (int roundKills = 0;; ++roundKills) {
            QProcess child;
            start(child);
            if (child.waitForFinished(roundKills < 8 ? moment(random) : 60000))
                break;
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            ASSERT_TRUE(child.waitForFinished(10000));
            ++kills;
        }
    }
    const QString told = runToTheEnd();

    const QMap<QString, int> subjects = receivedSubjects();
    int twice = 0;
    for (int n = 1; n <= queued; ++n) {
        const int times = subjects.value(QStringLiteral("Dossier %1").arg(n));
        EXPECT_GE(times, 1) << "Dossier " << n << " lost";
        twice += times - 1;
    }
    RecordProperty("kills", kills);
    RecordProperty("delivered_twice", twice);
    std::printf("%d kills, %d messages delivered twice\n", kills, twice);
    EXPECT_LE(twice, kills);
    EXPECT_EQ(told, QString());
    EXPECT_EQ(folderEntries("Sortie"), QStringList());
    ids.sort();
    EXPECT_EQ(folderEntries("Envoye"), ids);
    EXPECT_EQ(indexed("Sortie"), QString());
    EXPECT_EQ(indexed("Envoye"), ids.join('\n'));
}

} // namespace
