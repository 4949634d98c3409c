// Deletes of thousands of messages killed at random moments, from the inbox into the trash and from the trash into
// the system Trash: after each kill, the next start lists every message once, in the folder where its directory is,
// and no message is lost on the way.
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "kill_seed.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <csignal>
#include <random>

namespace {

constexpr int kMessages = 4000;
constexpr int kKills = 20;
const QStringList kFolders = {"Entree", "Sortie", "Envoye", "Corbeille"};

class DeleteFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userFolder = qtest::qpath(home.path()) + "/Utilisateur1";
        // Received messages, processed: no index yet, so the first start lists them from the folders.
        for (int n = 0; n < kMessages; ++n) {
            const QString id = QStringLiteral("20120305-100000-%1").arg(1000 + n);
            const QString dir = userFolder + "/Entree/" + id;
            ASSERT_TRUE(QDir().mkpath(dir));
            zeltest::writeFile((dir + "/brut.txt").toStdString(),
                               "From: Laboratoire <labo@example.org>\r\nSubject: Dossier " + std::to_string(n)
                                   + "\r\n\r\nResultats\r\n");
            zeltest::writeFile((dir + "/corps.txt").toStdString(), "Resultats\r\n");
            messages << id;
        }
    }

    void startChild(QProcess &child, const QStringList &folder = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", qtest::qpath(home.path()));
        environment.insert("XDG_DATA_HOME", qtest::qpath(home.path()) + "/xdg-data");
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral(ZEL_DELETE_CHILD), QStringList{userFolder} + folder);
        ASSERT_TRUE(child.waitForStarted());
    }

    // A start and nothing else, as the user's next one.
    void start()
    {
        QProcess child;
        startChild(child);
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }

    QStringList directories(const QString &folder) const
    {
        return QDir(userFolder + "/" + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Every row names a message directory of its folder, every message directory has one row, and every message is
    // either there or in the system Trash, once.
    void expectEachListedOnceWhereItIs()
    {
        QStringList stored;
        QStringList all;
        for (const QString &folder : kFolders)
            for (const QString &id : directories(folder)) {
                stored << folder + "/" + id;
                all << id;
            }
        stored.sort();
        const QString index = userFolder + "/toc2.rdb";
        EXPECT_EQ(qtest::sqliteCli(index, "select classeur || '/' || dossier from messages order by 1"),
                  stored.join('\n'));
        all += trashed();
        all.sort();
        EXPECT_EQ(all, messages);
        EXPECT_EQ(qtest::sqliteCli(index, "PRAGMA integrity_check"), "ok");
    }

    // The messages in the system Trash, by the name each had. The Trash makes an item's record, moves the item, then
    // writes where it came from into the record: a kill before the move leaves an empty record without its item, and
    // the item, moved later, takes another name; a kill after it leaves the item under its own name, its record empty.
    QStringList trashed() const
    {
        const QString trash = qtest::qpath(home.path()) + "/xdg-data/Trash";
        QStringList ids;
        for (const QString &name : QDir(trash + "/files").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QSettings info(trash + "/info/" + name + ".trashinfo", QSettings::IniFormat);
            const QString place = info.value("Trash Info/Path").toString();
            ids << (place.isEmpty() ? name : QFileInfo(place).fileName());
        }
        return ids;
    }

    zeltest::TempDir home;
    QString userFolder;
    QStringList messages;
};

TEST_F(DeleteFaults, DeletesKilledAtRandomMomentsLeaveEveryMessageListedOnceWhereItIs)
{
    const unsigned seed = killSeed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // From the first slice to well into the delete.
    std::uniform_int_distribution<int> moment(0, 200);
    std::bernoulli_distribution fromTheInbox(0.6);

    start();
    int kills = 0;
    int finished = 0;
    while (kills < kKills) {
        const bool inbox = !directories("Entree").isEmpty();
        const bool trash = !directories("Corbeille").isEmpty();
        if (!inbox && !trash)
            break;
        const QString folder = inbox && (!trash || fromTheInbox(random)) ? "1" : "4";
        QProcess child;
        startChild(child, {folder});
        while (!child.canReadLine() && child.state() != QProcess::NotRunning)
            child.waitForReadyRead(1000);
        ASSERT_EQ(child.readLine().trimmed(), "deleting") << child.readAllStandardError().toStdString();
        if (child.waitForFinished(moment(random))) {
            ++finished;
        } else {
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            ASSERT_TRUE(child.waitForFinished(10000));
            ++kills;
        }
        start();
        SCOPED_TRACE("after " + std::to_string(kills) + " kills");
        expectEachListedOnceWhereItIs();
        if (HasFailure())
            break;
    }
    RecordProperty("kills", kills);
    RecordProperty("deletes_finished", finished);
    EXPECT_GT(kills, 0);
}

} // namespace
