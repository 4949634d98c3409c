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

namespace {

using qtest::qpath;
using qtest::sqliteCli;

// A started engine whose outbox holds queued entries, as composers leave them: the per-message database
// with subject and recipient, "corps.txt", and the entry's index row.
class SendCompletion : public ::testing::Test
{
protected:
    SendCompletion() : world(QDateTime(QDate(2012, 2, 3), QTime(9, 5, 7))), engine(world.services())
    {
        world.windows.engine = &engine;
        engine.initcreate(qpath(dir.path()) + "/Utilisateur1");
    }

    QString queue(const QString &subject)
    {
        const QString id = engine.createemptynewmessagefolder();
        const QString messageDir = engine.fclasseurs[userfolder::kOutbox] + "/" + id;
        {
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
        engine.Load1Message(userfolder::kOutbox, messageDir);
        return id;
    }

    QStringList entries(int folder) const
    {
        return QDir(engine.fclasseurs[folder]).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString indexed(const QString &id) const
    {
        return sqliteCli(engine.fuserfolder + "/toc2.rdb",
                         "select group_concat(classeur) from messages where dossier='" + id + "'");
    }

    zeltest::TempDir dir;
    EngineWorld world;
    gestionmail engine;
};

TEST_F(SendCompletion, QueuedEntriesGoToTheSentFolderOneAfterTheOther)
{
    const QStringList ids = {queue("Résultats"), queue("Compte rendu"), queue("Rendez-vous")};
    engine.LancerTX();
    ASSERT_EQ(engine.fcurrenttxmessage, ids[0]);

    for (int sent = 1; sent <= 3; ++sent) {
        SCOPED_TRACE(sent);
        smtp *reporting = engine.fsmtp.get();
        reporting->fSendnProgress = false; // as the client's mail-sent event leaves it
        engine.MessageSent();

        EXPECT_EQ(entries(userfolder::kSent), ids.mid(0, sent));
        EXPECT_EQ(entries(userfolder::kOutbox), ids.mid(sent));
        EXPECT_EQ(indexed(ids[sent - 1]), "Envoye");
        ASSERT_NE(engine.fsmtp.get(), reporting);
        // The wheel stops and the status line clears; the next entry, if any, starts at once on the new client.
        const bool next = sent < 3;
        EXPECT_EQ(world.app.statusBalls.mid(world.app.statusBalls.size() - (next ? 2 : 1)),
                  next ? QList<bool>({false, true}) : QList<bool>({false}));
        EXPECT_EQ(world.app.statusTexts.mid(world.app.statusTexts.size() - (next ? 2 : 1)),
                  next ? QStringList({"", "Envoi des messages en attente"}) : QStringList({""}));
        EXPECT_EQ(engine.fsmtp->fSendnProgress, next);
        // The next entry is the one being sent; with the outbox empty nothing more starts.
        EXPECT_EQ(engine.fcurrenttxmessage, ids[std::min(sent, 2)]);
    }
    EXPECT_EQ(sqliteCli(engine.fuserfolder + "/toc2.rdb", "select count(*) from messages where classeur='Sortie'"),
              "0");
}

TEST_F(SendCompletion, OpenFolderWindowsFollowTheSentEntry)
{
    const QString first = queue("Résultats");
    const QString second = queue("Compte rendu");
    engine.ShowClasseurWindow(userfolder::kOutbox);
    engine.ShowClasseurWindow(userfolder::kSent);
    FakeFolderWindow &outbox = *world.windows.folderWindows.at(0);
    FakeFolderWindow &sentWindow = *world.windows.folderWindows.at(1);
    engine.fcurrenttxmessage = first;

    engine.MessageSent();

    // The sent folder's window gets the entry's new row; the outbox window closes as the next send starts.
    ASSERT_EQ(sentWindow.rows.size(), 1);
    EXPECT_EQ(sentWindow.rows[0].dossier, first);
    EXPECT_EQ(sentWindow.rows[0].subject, "Résultats");
    EXPECT_EQ(outbox.closes, 1);
    EXPECT_EQ(engine.fclasseurwindow[userfolder::kOutbox], nullptr);
    EXPECT_EQ(engine.fclasseurwindow[userfolder::kSent], &sentWindow);
    EXPECT_EQ(engine.fcurrenttxmessage, second);
}

TEST_F(SendCompletion, TheNextSendWaitsWhileACollectionRuns)
{
    const QString first = queue("Résultats");
    queue("Compte rendu");
    engine.fcurrenttxmessage = first;
    engine.fpop->fReceiveInProgress = true;

    engine.MessageSent();

    EXPECT_EQ(entries(userfolder::kSent), QStringList{first});
    EXPECT_EQ(engine.fcurrenttxmessage, first);
}

TEST_F(SendCompletion, AnEntryThatCannotLeaveTheOutboxIsNotSentAgain)
{
    const QString first = queue("Résultats");
    queue("Compte rendu");
    engine.fcurrenttxmessage = first;
    QDir().mkpath(engine.fclasseurs[userfolder::kSent] + "/" + first);
    engine.ShowClasseurWindow(userfolder::kOutbox);

    engine.MessageSent();

    EXPECT_TRUE(entries(userfolder::kOutbox).contains(first));
    EXPECT_EQ(indexed(first), "Sortie");
    // No next send started: the outbox window stays open.
    EXPECT_EQ(world.windows.folderWindows.at(0)->closes, 0);
    EXPECT_FALSE(world.app.statusBalls.last());
    const QStringList boxes = world.ui.texts(RecordingUiServices::Kind::MessageBox);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains(first));
}

} // namespace
