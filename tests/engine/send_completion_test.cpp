/*
 * Checks gestionmail::MessageSent, which ends the send of the entry named by fcurrenttxmessage:
 * its directory moves from the outbox to the sent folder and its row in toc2.rdb is moved with it.
 * The fixture starts an engine on a fixed test clock and queues entries as a composer leaves them.
 * The tests then read the folders, the index through the sqlite command line and a fake folder
 * window.
 */
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using qtest::qpath;
using qtest::sqliteCli;

// A started engine whose outbox holds queued entries, as composers leave them: the per-message database
// with subject and recipient, "corps.txt", and the entry's index row.
class SendCompletion : public ::testing::Test
{
protected:
    // world must exist first because engine's initializer takes world.services(); the fixed clock
    // puts the queue day at 3 February 2012.
    SendCompletion() : world(QDateTime(QDate(2012, 2, 3), QTime(9, 5, 7))), engine(world.services())
    {
        // Lets the fake windows reach the engine, for the sent-folder window opened in the first
        // test.
        world.windows.engine = &engine;
        engine.initcreate(qpath(dir.path()) + "/Utilisateur1");
    }

    QString queue(const QString &subject)
    {
        const QString id = engine.createemptynewmessagefolder();
        const QString messageDir = engine.fclasseurs[userfolder::kOutbox] + "/" + id;
        {
            // The braces let db go out of scope after its commit, before the entry is loaded.
            auto db = engine.opendbforwrmessage(messageDir);
            db->execute("insert into infos (token,value1,value2,valueA) values ('Subject',?,'',0)", {subject});
            db->execute("insert into infos (token,value1,value2,valueA) values ('To','dr.martin@example.org',"
                        "'En Clair',0)");
            db->commit();
        }
        QFile body(messageDir + "/corps.txt");
        EXPECT_TRUE(body.open(QIODevice::WriteOnly));
        body.write("Bonjour");
        body.close();
        // Adds the entry's index row, listed under "Sortie" as the second test shows.
        engine.Load1Message(userfolder::kOutbox, messageDir);
        return id;
    }

    QStringList entries(int folder) const
    {
        return QDir(engine.fclasseurs[folder]).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString indexed(const QString &id) const
    {
        // group_concat joins every row for the entry, so a second row would show as a list rather
        // than be hidden.
        return sqliteCli(engine.fuserfolder + "/toc2.rdb",
                         "select group_concat(classeur) from messages where dossier='" + id + "'");
    }

    zeltest::TempDir dir;
    EngineWorld world;
    gestionmail engine;
};

TEST_F(SendCompletion, ASentEntryMovesToTheSentFolderWithoutItsRecord)
{
    const QString first = queue("Résultats");
    const QString second = queue("Compte rendu");
    // Opened before the send, so the test can check that the window gets the new row.
    engine.ShowClasseurWindow(userfolder::kSent);
    FakeFolderWindow &sentWindow = *world.windows.folderWindows.at(0);
    QFile record(engine.fclasseurs[userfolder::kOutbox] + "/" + first + "/envoi.dat");
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write("En Clair\n");
    record.close();
    engine.fcurrenttxmessage = first;
    // Moving the clock to 6 February shows that the index takes the day of the send, not the day
    // it was queued.
    world.clock.set(QDateTime(QDate(2012, 2, 6), QTime(8, 0)));

    EXPECT_TRUE(engine.MessageSent());

    EXPECT_EQ(entries(userfolder::kSent), QStringList{first});
    EXPECT_EQ(entries(userfolder::kOutbox), QStringList{second});
    // Listed as it was queued, on the day it went.
    EXPECT_EQ(sqliteCli(engine.fuserfolder + "/toc2.rdb",
                        "select classeur, dest, subject, thedate from messages where dossier='" + first + "'"),
              "Envoye|dr.martin@example.org|Résultats|2012-02-06");
    ASSERT_EQ(sentWindow.rows.size(), 1);
    EXPECT_EQ(sentWindow.rows[0].dossier, first);
    EXPECT_EQ(sentWindow.rows[0].subject, "Résultats");
    // envoi.dat is not carried into the sent folder.
    EXPECT_FALSE(QFileInfo::exists(engine.fclasseurs[userfolder::kSent] + "/" + first + "/envoi.dat"));
}

TEST_F(SendCompletion, AnEntryThatCannotLeaveTheOutboxStaysListedThere)
{
    const QString first = queue("Résultats");
    engine.fcurrenttxmessage = first;
    // A directory of the same name already in the sent folder blocks the move, so MessageSent
    // returns false and the entry and its "Sortie" row stay.
    QDir().mkpath(engine.fclasseurs[userfolder::kSent] + "/" + first);

    EXPECT_FALSE(engine.MessageSent());

    EXPECT_TRUE(entries(userfolder::kOutbox).contains(first));
    EXPECT_EQ(indexed(first), "Sortie");
}

} // namespace
