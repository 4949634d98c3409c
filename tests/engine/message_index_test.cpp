#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/files.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using qtest::qpath;
using qtest::sqliteCli;
using Row = FakeFolderWindow::Row;

// The index table as the program's first start makes it.
constexpr char kCreateIndex[] = "create table messages (classeur varchar,dossier varchar,typemessage integer,"
                                "dest varchar,thedate date,subject varchar,nbpj integer,statut integer)";
constexpr char kAllRows[] = "select classeur,dossier,typemessage,dest,thedate,subject,nbpj,statut from messages "
                            "order by rowid";

void writeMessage(const fs::path &dir, const std::string &source)
{
    fs::create_directories(dir);
    zeltest::writeFile(dir / "brut.txt", source);
    zeltest::writeFile(dir / "corps.txt", "texte");
}

// A user folder with its four folders and an index, an engine on them whose clock reads 5 March 2012, and
// fake windows. Its own Trash, so that nothing of a test leaves the temp folder.
class MessageIndex : public ::testing::Test
{
protected:
    MessageIndex() : savedDataHome(qgetenv("XDG_DATA_HOME")), engine(world.services())
    {
        qputenv("XDG_DATA_HOME", qpath(dir.path() / "data").toUtf8());
        world.windows.engine = &engine;
        for (int folder = 1; folder <= userfolder::kFolderCount; ++folder) {
            fs::create_directories(folderPath(folder));
            engine.fclasseurs[folder] = qpath(folderPath(folder));
        }
        engine.fnbclasseurs = userfolder::kFolderCount;
        engine.fdb.setDatabaseFile(index());
        EXPECT_TRUE(engine.fdb.createDatabaseFile() && engine.fdb.execute(kCreateIndex)
                    && engine.fdb.execute(userfolder::kMoveJournalSchema) && engine.fdb.commit());
    }
    ~MessageIndex() override
    {
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }

    fs::path folderPath(int folder) const { return dir.path() / userfolder::folderName(folder).toStdString(); }
    QString index() const { return qpath(dir.path() / "toc2.rdb"); }
    QString rows() const { return sqliteCli(index(), kAllRows); }

    QString receive(int folder, const std::string &id, const std::string &source)
    {
        writeMessage(folderPath(folder) / id, source);
        return qpath(folderPath(folder) / id);
    }

    FakeFolderWindow &openFolderWindow(int folder)
    {
        engine.ShowClasseurWindow(folder);
        return *world.windows.folderWindows.back();
    }

    zeltest::TempDir dir;
    QByteArray savedDataHome;
    EngineWorld world;
    gestionmail engine;
};

TEST_F(MessageIndex, AStoredMessageIsListedInTheIndexAndInItsOpenWindow)
{
    FakeFolderWindow &inbox = openFolderWindow(userfolder::kInbox);
    const QString message = receive(userfolder::kInbox, "20120305-143502-1000",
                                    "Reply-To: L'ami <ami@x.fr>\r\n"
                                    "Subject: l'avis d'H=?ISO-8859-1?Q?=E9l=E8ne?=\r\n"
                                    "Date: Mon, 25 Dec 2009 10:11:12 +0100\r\n"
                                    "X-ZELVARON: 1\r\n\r\n");
    fs::create_directories(fs::path(message.toStdString()) / "PJ");
    for (const char *name : {"a.pdf", "b.txt", "corps.html"})
        zeltest::writeFile(fs::path(message.toStdString()) / "PJ" / name, "x");
    gestionmail::writestatus(message, 1);

    EXPECT_TRUE(engine.Load1Message(userfolder::kInbox, message));

    const QString subject = QString::fromUtf8("l'avis d'Hélène");
    EXPECT_EQ(rows(), "Entree|20120305-143502-1000|1|L'ami|2009-12-25|" + subject + "|3|1");
    // The window shows the row as a reopened window would read it from the index.
    EXPECT_EQ(inbox.rows, QList<Row>({{"20120305-143502-1000", "L'ami", "2009-12-25", subject, 1, 3, 1}}));
    // Another folder's window gets nothing.
    FakeFolderWindow &sent = openFolderWindow(userfolder::kSent);
    engine.Load1Message(userfolder::kInbox, message);
    EXPECT_TRUE(sent.rows.isEmpty());
    EXPECT_EQ(inbox.rows.size(), 2);
}

TEST_F(MessageIndex, TextsFromAMessageAreStoredAsWritten)
{
    const std::string hostile = "x', 0, 0); drop table messages; --";
    const QString message = receive(userfolder::kInbox, "20120305-143502-1000",
                                    "Reply-To: " + hostile + "\r\nSubject: " + hostile + "'\"\r\n\r\n");
    EXPECT_TRUE(engine.Load1Message(userfolder::kInbox, message));
    EXPECT_EQ(sqliteCli(index(), "select dest || '#' || subject from messages"),
              QString::fromStdString(hostile + "#" + hostile + "'\""));
}

TEST_F(MessageIndex, AComposedMessageIsListedFromItsDatabase)
{
    const QString id = engine.createemptynewmessagefolder();
    const QString message = qpath(folderPath(userfolder::kOutbox) / id.toStdString());
    {
        auto db = engine.opendbforwrmessage(message);
        const QString insert = "insert into infos (token,value1,value2) values (?,?,?)";
        ASSERT_TRUE(db->execute(insert, {"To", "a@x.fr", "ZELVARON"}));
        ASSERT_TRUE(db->execute(insert, {"To", "b@x.fr", "En Clair"}));
        ASSERT_TRUE(db->execute(insert, {"Subject", "Sans Sujet", QVariant()}));
        ASSERT_TRUE(db->commit());
    }
    zeltest::writeFile(folderPath(userfolder::kOutbox) / id.toStdString() / "infopj.txt", "/a/b.pdf|/c/d.txt");
    EXPECT_TRUE(engine.Load1Message(userfolder::kOutbox, message));
    EXPECT_EQ(rows(), "Sortie|" + id + "|0|a@x.fr,b@x.fr|2012-03-05|Sans Sujet|2|0");
}

TEST_F(MessageIndex, AttachmentsAreCountedInPJOrElseInTheComposersList)
{
    const struct
    {
        int pjFiles; // -1: no "PJ"
        const char *infopj; // nullptr: no "infopj.txt"
        int nbpj;
    } cases[] = {
        {3, nullptr, 3}, {-1, "/a|/b", 2}, {-1, "/a", 1}, {-1, nullptr, 0}, {0, "/a|/b", 0}, {-1, "", 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string id = "20120305-143502-" + std::to_string(1000 + n++);
        const fs::path message = fs::path(receive(userfolder::kInbox, id, "Subject: x\r\n\r\n").toStdString());
        if (c.pjFiles >= 0)
            fs::create_directories(message / "PJ");
        for (int f = 0; f < c.pjFiles; ++f)
            zeltest::writeFile(message / "PJ" / std::to_string(f), "x");
        if (c.infopj)
            zeltest::writeFile(message / "infopj.txt", c.infopj);
        engine.Load1Message(userfolder::kInbox, qpath(message));
        EXPECT_EQ(sqliteCli(index(), QString::fromStdString("select nbpj from messages where dossier='" + id + "'")),
                  QString::number(c.nbpj))
            << id;
    }
}

TEST_F(MessageIndex, DatesAndTypeTexts)
{
    EXPECT_EQ(gestionmail::datetodbdate(QDate(2012, 3, 5)), "2012-03-05");
    EXPECT_EQ(gestionmail::datetodbdate(QDate(2009, 12, 25)), "2009-12-25");
    const std::pair<int, const char *> types[] = {{0, "En Clair"}, {1, "ZELVARON"}, {2, "S/MIME"},
                                                  {3, "S/MIME"},   {-1, "En Clair"}, {7, "En Clair"}};
    for (const auto &[type, text] : types)
        EXPECT_EQ(gestionmail::TypeMessageToStr(type), text) << type;
}

TEST_F(MessageIndex, WithoutAnIndexNothingCountsAsIndexed)
{
    FakeFolderWindow &inbox = openFolderWindow(userfolder::kInbox);
    engine.fdb.close();
    const QString message = receive(userfolder::kInbox, "20120305-143502-1000", "Subject: x\r\n\r\n");
    EXPECT_FALSE(engine.Load1Message(userfolder::kInbox, message));
    EXPECT_EQ(inbox.rows.size(), 1); // the message is there all the same
}

TEST_F(MessageIndex, AMovedMessageClosesItsReadingWindowAndIsListedInItsNewFolder)
{
    const std::string id = "20120305-143502-1000";
    const QString message = receive(userfolder::kInbox, id, "Reply-To: a@x.fr\r\nTo: moi@x.fr\r\n\r\n");
    engine.Load1Message(userfolder::kInbox, message);
    engine.Load1Message(userfolder::kInbox, message); // nothing prevents a second row of one id
    receive(userfolder::kInbox, "20120305-143502-1001", "Subject: autre\r\n\r\n");
    engine.Load1Message(userfolder::kInbox, qpath(folderPath(userfolder::kInbox) / "20120305-143502-1001"));

    engine.openmessagewindow(userfolder::kInbox, QString::fromStdString(id));
    FakeReadingWindow &reading = *world.windows.readingWindows.back();
    FakeFolderWindow &trash = openFolderWindow(userfolder::kTrash);

    EXPECT_TRUE(engine.move1message(userfolder::kInbox, userfolder::kTrash, QString::fromStdString(id)));

    EXPECT_EQ(reading.closes, 1);
    EXPECT_EQ(engine.GetMessageWindowForID(QString::fromStdString(id)), -1);
    EXPECT_FALSE(fs::exists(folderPath(userfolder::kInbox) / id));
    EXPECT_TRUE(fs::exists(folderPath(userfolder::kTrash) / id / "brut.txt"));
    // In the trash the message is still named by who wrote it, never by the user it was sent to.
    EXPECT_EQ(rows(), "Entree|20120305-143502-1001|0|???|2012-03-05|autre|0|0\n"
                      "Corbeille|20120305-143502-1000|0|a|2012-03-05||0|0");
    EXPECT_EQ(trash.rows, QList<Row>({{QString::fromStdString(id), "a", "2012-03-05", "", 0, 0, 0}}));
}

TEST_F(MessageIndex, AMessageThatCannotMoveStaysListedWhereItIs)
{
    const std::string id = "20120305-143502-1000";
    const QString message = receive(userfolder::kInbox, id, "Subject: ici\r\n\r\n");
    engine.Load1Message(userfolder::kInbox, message);
    fs::create_directories(folderPath(userfolder::kTrash) / id / "autre");

    EXPECT_FALSE(engine.move1message(userfolder::kInbox, userfolder::kTrash, QString::fromStdString(id)));
    EXPECT_TRUE(fs::exists(folderPath(userfolder::kInbox) / id / "brut.txt"));
    EXPECT_TRUE(fs::exists(folderPath(userfolder::kTrash) / id / "autre"));
    EXPECT_EQ(rows(), QString::fromStdString("Entree|" + id + "|0|???|2012-03-05|ici|0|0"));

    // An id that is no message directory moves nothing, and takes no folder with it.
    for (const char *bad : {"", ".", "..", "../Entree", "20120305-143502-9999"})
        EXPECT_FALSE(engine.move1message(userfolder::kInbox, userfolder::kTrash, bad)) << bad;
    EXPECT_FALSE(engine.delete1message(userfolder::kInbox, userfolder::kTrash, ""));
    EXPECT_TRUE(fs::exists(folderPath(userfolder::kInbox) / id / "brut.txt"));
    EXPECT_EQ(rows(), QString::fromStdString("Entree|" + id + "|0|???|2012-03-05|ici|0|0"));
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "Trash"));
}

// A slice of a delete commits its rows once, at its end. A kill in its middle leaves some directories moved and the
// index as it was before the slice (here the disk as it is at that moment, copied): the next start lists each
// message of the slice once, where its directory is.
TEST_F(MessageIndex, ADeleteKilledInTheMiddleOfASliceIsListedWhereItsDirectoriesAreAtTheNextStart)
{
    const struct
    {
        int folder;
        const char *listedAfter; // the rows of the four messages at the next start
    } cases[] = {
        {userfolder::kInbox, "Corbeille 1000,Corbeille 1001,Entree 1002,Entree 1003"},
        {userfolder::kTrash, "Corbeille 1002,Corbeille 1003"}, // the first two went into the system Trash
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        const QString name = userfolder::folderName(c.folder);
        const QString prefix = QStringLiteral("20120305-14350%1-").arg(c.folder);
        QStringList ids;
        for (int n = 1000; n < 1004; ++n) {
            ids << prefix + QString::number(n);
            engine.Load1Message(c.folder, receive(c.folder, ids.last().toStdString(), "Subject: s\r\n\r\n"));
        }
        const zeltest::TempDir cut;
        int turns = 0;
        const int taken = engine.deleteSlice(c.folder, ids, [&] {
            // Copied by another process: a file of the open index opened and closed here would drop its locks.
            if (++turns == 2) {
                QProcess::execute("cp", {"-a", qpath(dir.path()) + "/.", qpath(cut.path())});
                fs::remove(cut.path() / "toc2.rdb-shm");
            }
            return true;
        });
        EXPECT_EQ(taken, 4);

        const QString slice = "from messages where dossier like '" + prefix + "%'";
        const QString cutIndex = qpath(cut.path() / "toc2.rdb");
        EXPECT_EQ(sqliteCli(cutIndex, "select group_concat(classeur) " + slice), QStringList(4, name).join(','));
        // The slice ran to its end here: every message of it left its folder.
        EXPECT_EQ(sqliteCli(index(), "select count(*) " + slice + " and classeur='" + name + "'"), "0");

        EngineWorld nextWorld;
        gestionmail next(nextWorld.services());
        nextWorld.windows.engine = &next;
        EXPECT_EQ(next.initcreate(qpath(cut.path())), 0);
        EXPECT_EQ(sqliteCli(cutIndex, "select group_concat(classeur || ' ' || substr(dossier, 17), ',') from (select * "
                                          + slice + " order by classeur, dossier)"),
                  c.listedAfter);
        EXPECT_EQ(sqliteCli(cutIndex, "select count(*) from move_journal"), "0");
    }
}

// An index that cannot keep the journal (an older file on a read-only disk, say): nothing moves, with a beep, and
// the message stays listed where it is.
TEST_F(MessageIndex, WithoutItsJournalADeleteMovesNothing)
{
    const std::string id = "20120305-143502-1000";
    engine.Load1Message(userfolder::kInbox, receive(userfolder::kInbox, id, "Subject: ici\r\n\r\n"));
    ASSERT_TRUE(engine.fdb.execute("drop table move_journal") && engine.fdb.commit());

    EXPECT_EQ(engine.deleteSlice(userfolder::kInbox, {QString::fromStdString(id)}, [] { return true; }), 0);
    EXPECT_EQ(world.ui.count(RecordingUiServices::Kind::Beep), 1);
    EXPECT_TRUE(fs::exists(folderPath(userfolder::kInbox) / id / "brut.txt"));
    EXPECT_EQ(rows(), QString::fromStdString("Entree|" + id + "|0|???|2012-03-05|ici|0|0"));
}

TEST_F(MessageIndex, DeletingFromTheTrashPutsTheDirectoryInTheSystemTrash)
{
    const std::string id = "20120305-143502-1000";
    const QString message = receive(userfolder::kTrash, id, "Subject: x\r\n\r\n");
    engine.Load1Message(userfolder::kTrash, message);
    engine.openmessagewindow(userfolder::kTrash, QString::fromStdString(id));

    EXPECT_TRUE(engine.delete1message(userfolder::kTrash, userfolder::kTrash, QString::fromStdString(id)));
    EXPECT_EQ(world.windows.readingWindows.back()->closes, 1);
    EXPECT_FALSE(fs::exists(folderPath(userfolder::kTrash) / id));
    EXPECT_TRUE(fs::exists(dir.path() / "data" / "Trash" / "files" / id / "brut.txt"));
    EXPECT_EQ(rows(), "");
}

TEST_F(MessageIndex, ReadMarksReachOnlyAnOpenWindow)
{
    engine.changestatus(userfolder::kInbox, "20120305-143502-1000", 1); // no window: nothing happens
    FakeFolderWindow &inbox = openFolderWindow(userfolder::kInbox);
    engine.changestatus(userfolder::kInbox, "20120305-143502-1000", 1);
    engine.changestatus(userfolder::kSent, "20120305-143502-1000", 0);
    engine.changestatus(31, "x", 0);
    EXPECT_EQ(inbox.statusChanges, (QList<std::pair<QString, int>>{{"20120305-143502-1000", 1}}));
    EXPECT_EQ(rows(), "");
}

TEST_F(MessageIndex, AForcedProcessingCountsTheAttachmentsAgainInTheIndexAndTheOpenWindow)
{
    const std::string id = "20120305-143502-1000";
    const QString qid = QString::fromStdString(id);
    for (const std::string &message : {id, std::string("20120305-143502-1001")})
        engine.Load1Message(userfolder::kInbox, receive(userfolder::kInbox, message, "Subject: x\r\n\r\n"));
    // Documents that a first processing could not prepare; a later one copies them into "PJ".
    fs::create_directories(folderPath(userfolder::kInbox) / id / "PJBrutes");
    for (const char *name : {"lettre.pdf", "scan.jpg"})
        zeltest::writeFile(folderPath(userfolder::kInbox) / id / "PJBrutes" / name, "x");
    // A letter the user sent, which lists the documents it was given.
    const QString letter = engine.createemptynewmessagefolder();
    const fs::path written = folderPath(userfolder::kSent) / letter.toStdString();
    fs::rename(folderPath(userfolder::kOutbox) / letter.toStdString(), written);
    zeltest::writeFile(written / "corps.txt", "Bilan ci-joint.");
    zeltest::writeFile(written / "infopj.txt", "/a/b.pdf|/c/d.txt");
    engine.Load1Message(userfolder::kSent, qpath(written));
    FakeFolderWindow &inbox = openFolderWindow(userfolder::kInbox);
    FakeFolderWindow &sent = openFolderWindow(userfolder::kSent);
    const QString counts = "select dossier || '|' || nbpj from messages order by rowid";

    engine.ProcessMessage(userfolder::kInbox, qid, false); // processed already: nothing is read again
    EXPECT_EQ(sqliteCli(index(), counts), qid + "|0\n20120305-143502-1001|0\n" + letter + "|2");

    engine.ProcessMessage(userfolder::kInbox, qid, true);
    engine.ProcessMessage(userfolder::kInbox, "20120305-143502-1002", true); // no such message
    engine.ProcessMessage(userfolder::kSent, letter, true);
    EXPECT_EQ(sqliteCli(index(), counts), qid + "|2\n20120305-143502-1001|0\n" + letter + "|2");
    EXPECT_EQ(inbox.countChanges, (QList<std::pair<QString, int>>{{qid, 2}}));
    EXPECT_TRUE(sent.countChanges.isEmpty());
}

// Received messages as a collection files them: each written under a hidden name in the inbox, then filed with
// the unique id its server gives it, in a session that has begun.
class ReceivedMessages : public MessageIndex
{
protected:
    ReceivedMessages() { engine.tidyInbox(); }

    static QString id(int n) { return "20120305-143502-" + QString::number(1000 + n); }

    bool file(gestionmail &into, int n)
    {
        const QString hidden = receive(userfolder::kInbox, gestionmail::kReceivingPrefix + id(n).toStdString(),
                                       "Subject: bilan " + std::to_string(n) + "\r\n\r\n");
        return into.fileReceived(hidden, id(n), "labo@pop.exemple.fr", "uid-" + QByteArray::number(n), "120");
    }
    bool file(int n) { return file(engine, n); }

    // What another program reads of the filed messages: their ids in the index, their unique ids.
    QString committed() const
    {
        return sqliteCli(index(), "select group_concat(dossier) from messages") + " / "
               + sqliteCli(index(), "select group_concat(uidl) from copies_serveur");
    }
    QStringList named() const
    {
        return QDir(qpath(folderPath(userfolder::kInbox))).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QStringList shown(const FakeFolderWindow &window)
    {
        QStringList ids;
        for (const Row &row : window.rows)
            ids << row.dossier;
        return ids;
    }
};

// Filed messages wait for one commit together; only once their rows and unique ids are committed does each
// directory take its id as name and its row join the open inbox window, so that a row shown always opens its
// message. The commit comes with a message filed after the first had waited long enough, at the next turn of the
// event loop, or before the server may delete anything.
TEST_F(ReceivedMessages, FiledMessagesAreCommittedTogetherThenNamedAndShown)
{
    FakeFolderWindow &inbox = openFolderWindow(userfolder::kInbox);
    ASSERT_TRUE(file(0));
    EXPECT_EQ(committed(), " / ");
    EXPECT_EQ(named(), QStringList());
    EXPECT_EQ(shown(inbox), QStringList());

    // Handled one after the other without a turn of the event loop.
    QThread::msleep(ReceivedFiling::kMaxWaitMs + 10);
    ASSERT_TRUE(file(1));
    EXPECT_EQ(committed(), id(0) + "," + id(1) + " / uid-0,uid-1");
    EXPECT_EQ(named(), QStringList({id(0), id(1)}));
    EXPECT_EQ(shown(inbox), QStringList({id(0), id(1)}));

    ASSERT_TRUE(file(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return inbox.rows.size() == 3; }, 30000));
    EXPECT_EQ(committed(), id(0) + "," + id(1) + "," + id(2) + " / uid-0,uid-1,uid-2");
    EXPECT_EQ(named(), QStringList({id(0), id(1), id(2)}));

    ASSERT_TRUE(file(3));
    EXPECT_TRUE(engine.makeReceivedDurable());
    EXPECT_EQ(committed(), id(0) + "," + id(1) + "," + id(2) + "," + id(3) + " / uid-0,uid-1,uid-2,uid-3");
    EXPECT_EQ(named(), QStringList({id(0), id(1), id(2), id(3)}));
    EXPECT_EQ(shown(inbox), QStringList({id(0), id(1), id(2), id(3)}));
}

// A message that cannot be filed (here its unique id is refused) leaves nothing of itself, and takes nothing of
// the messages waiting for the same commit.
TEST_F(ReceivedMessages, AMessageThatCannotBeFiledTakesNothingOfTheOthersWaiting)
{
    ASSERT_TRUE(engine.fdb.execute("create trigger refused before insert on copies_serveur "
                                   "when cast(new.uidl as text) = 'uid-1' begin select raise(abort, 'refused'); end")
                && engine.fdb.commit());
    ASSERT_TRUE(file(0));
    EXPECT_FALSE(file(1));
    ASSERT_TRUE(file(2));
    EXPECT_TRUE(engine.makeReceivedDurable());
    EXPECT_EQ(committed(), id(0) + "," + id(2) + " / uid-0,uid-2");
    EXPECT_EQ(named(), QStringList({id(0), id(2)}));
}

// The program quits during a collection, with messages filed and not committed yet: they stay listed, named.
TEST_F(ReceivedMessages, AQuitDuringACollectionKeepsWhatItFiled)
{
    {
        gestionmail quitting(world.services());
        quitting.fclasseurs = engine.fclasseurs;
        quitting.fdb.setDatabaseFile(index());
        ASSERT_TRUE(quitting.fdb.connect());
        quitting.tidyInbox();
        ASSERT_TRUE(file(quitting, 0));
    }
    EXPECT_EQ(committed(), id(0) + " / uid-0");
    EXPECT_EQ(named(), QStringList{id(0)});
}

// The rebuild as the first start runs it, on a user folder that already holds messages.
class IndexRebuild : public ::testing::Test
{
protected:
    IndexRebuild() : oldHome(qgetenv("HOME"))
    {
        qputenv("HOME", home.path().c_str());
        fs::create_directories(home.path() / "Desktop");
        fs::create_directories(user);
    }
    ~IndexRebuild() override { qputenv("HOME", oldHome); }

    QString index() const { return qpath(user / "toc2.rdb"); }

    zeltest::TempDir home;
    QByteArray oldHome;
    fs::path user = home.path() / "Documents" / "Zelmora" / "Utilisateur1";
};

TEST_F(IndexRebuild, ANewIndexListsEveryProcessedMessageOnce)
{
    writeMessage(user / "Entree" / "20120301-101112-1000", "Reply-To: Jean <j@x.fr>\r\nSubject: un\r\n\r\n");
    writeMessage(user / "Entree" / "20120302-101112-1000", "Reply-To: Paul <p@x.fr>\r\nSubject: deux\r\n\r\n");
    gestionmail::writestatus(qpath(user / "Entree" / "20120302-101112-1000"), 1);
    writeMessage(user / "Entree" / ".20120303-101112-1000", "Subject: cache\r\n\r\n");
    fs::create_directories(user / "Entree" / "20120304-101112-1000"); // never processed
    zeltest::writeFile(user / "Entree" / "20120304-101112-1000" / "brut.txt", "Subject: brut\r\n\r\n");
    zeltest::writeFile(user / "Entree" / "notes.txt", "x");
    writeMessage(user / "Corbeille" / "20120305-101112-1000",
                 "From: Dr Roux <roux@x.fr>\r\nTo: moi@x.fr\r\nSubject: jet\xe9\r\n\r\n");
    fs::create_directories(user / "Sortie" / "20120305-101112-10000"); // a draft never queued

    EngineWorld world;
    gestionmail engine(world.services());
    world.windows.engine = &engine;
    EXPECT_EQ(engine.initcreate(qpath(user)), 0);

    EXPECT_EQ(sqliteCli(index(), kAllRows), QString::fromUtf8("Entree|20120301-101112-1000|0|Jean|2012-03-01|un|0|0\n"
                                                              "Entree|20120302-101112-1000|0|Paul|2012-03-02|deux|0|1\n"
                                                              "Corbeille|20120305-101112-1000|0|Dr Roux|2012-03-05|"
                                                              "jeté|0|0"));
    ASSERT_EQ(world.windows.progressWindows.size(), 1u);
    EXPECT_EQ(world.windows.progressWindows[0]->shown,
              QStringList({"show", "folder 1/4 max 5", "message 2 20120301-101112-1000",
                           "message 3 20120302-101112-1000", "folder 2/4 max 1", "folder 3/4 max 0",
                           "folder 4/4 max 1", "message 1 20120305-101112-1000", "close"}));
    EXPECT_FALSE(fs::exists(user / "Sortie" / "20120305-101112-10000" / "infos2.rdb"));

    // A second start keeps the index as it is, even with a new message in the folders.
    writeMessage(user / "Entree" / "20120306-101112-1000", "Subject: nouveau\r\n\r\n");
    EngineWorld again;
    gestionmail restarted(again.services());
    EXPECT_EQ(restarted.initcreate(qpath(user)), 0);
    EXPECT_TRUE(again.windows.progressWindows.empty());
    EXPECT_EQ(sqliteCli(index(), "select count(*) from messages"), "3");
    // And the journal of deletes, empty.
    EXPECT_EQ(sqliteCli(index(), "select count(*) from move_journal"), "0");
}

TEST_F(IndexRebuild, AReceivedMessageStoredWithoutItsTextIsProcessedAndListed)
{
    // HTML-only mail was stored without "corps.txt" before the splitter gave it a text.
    const fs::path dir = user / "Entree" / "20120301-101112-1000";
    fs::create_directories(dir);
    const std::string source = "Reply-To: Labo <l@x.fr>\r\nSubject: page\r\nContent-Type: text/html\r\n\r\n"
                               "<p>R\xe9sultat normal</p>\r\n";
    zeltest::writeFile(dir / "brut.txt", source);
    zeltest::writeFile(dir / "corpsbrut.txt", source.substr(source.find("\r\n\r\n") + 4));

    EngineWorld world;
    gestionmail engine(world.services());
    world.windows.engine = &engine;
    EXPECT_EQ(engine.initcreate(qpath(user)), 0);

    EXPECT_EQ(sqliteCli(index(), kAllRows), "Entree|20120301-101112-1000|0|Labo|2012-03-01|page|1|0");
    EXPECT_EQ(zeltest::readFile(dir / "corps.txt"), "R\xe9sultat normal\r\n");
}

TEST_F(IndexRebuild, AnIndexFileLeftWithoutItsTableIsRebuilt)
{
    // What a start that died during its first rebuild leaves behind: the file, but no committed table.
    writeMessage(user / "Entree" / "20120301-101112-1000", "Reply-To: Jean <j@x.fr>\r\nSubject: un\r\n\r\n");
    zeltest::writeFile(user / "toc2.rdb", "");

    EngineWorld world;
    gestionmail engine(world.services());
    world.windows.engine = &engine;
    EXPECT_EQ(engine.initcreate(qpath(user)), 0);

    EXPECT_EQ(sqliteCli(index(), "select dossier from messages"), "20120301-101112-1000");
    EXPECT_EQ(world.windows.progressWindows.size(), 1u);
}

// Every lookup the program makes in the index, with its values; each must be served by an index of its key.
struct Lookup
{
    const char *statement;
    const char *key;
};
constexpr Lookup kLookups[] = {
    {"delete from messages where classeur='Entree' and dossier='x'", "messages_dossier"},
    {"select * from messages where dossier='x'", "messages_dossier"},
    {"select 1 from messages where dossier='x'", "messages_dossier"},
    {"select dest, thedate, subject, typemessage, nbpj, statut from messages where dossier='x'", "messages_dossier"},
    {"update messages set statut=1 where dossier='x'", "messages_dossier"},
    {"update messages set classeur='Envoye', thedate='2012-03-05' where dossier='x'", "messages_dossier"},
    {"update messages set nbpj=1 where classeur='Entree' and dossier='x'", "messages_dossier"},
    {"select count(*) from messages where classeur='Entree' and dossier='x'", "messages_dossier"},
    {"select * from messages where classeur='Entree'", "messages_classeur"},
    {"select dossier from messages where classeur='Sortie'", "messages_classeur"},
};

TEST_F(IndexRebuild, AnIndexOfAnOlderVersionGetsItsKeysAndEveryLookupUsesOne)
{
    // An index as older versions made it: the table alone, with a folder's rows out of the order of their ids.
    for (const char *folder : {"Entree", "Sortie", "Envoye", "Corbeille"})
        fs::create_directories(user / folder);
    sqliteCli(index(), QString::fromLatin1(kCreateIndex) + ";"
                           "insert into messages values ('Entree','20120302-101112-1000',0,'Paul','2012-03-02','b',0,0);"
                           "insert into messages values ('Corbeille','20120303-101112-1000',0,'Eve','2012-03-03','c',0,1);"
                           "insert into messages values ('Entree','20120301-101112-1000',0,'Jean','2012-03-01','a',0,1);");

    EngineWorld world;
    gestionmail engine(world.services());
    world.windows.engine = &engine;
    EXPECT_EQ(engine.initcreate(qpath(user)), 0);
    EXPECT_TRUE(world.windows.progressWindows.empty());

    for (const Lookup &lookup : kLookups) {
        SCOPED_TRACE(lookup.statement);
        const QString plan = sqliteCli(index(), QStringLiteral("explain query plan ") + lookup.statement);
        EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX ") + lookup.key)
                    || plan.contains(QStringLiteral("USING COVERING INDEX ") + lookup.key))
            << plan.toStdString();
        EXPECT_FALSE(plan.contains("SCAN")) << plan.toStdString();
    }
    // The rows stay as they were, and a folder's come back in the order they were added.
    EXPECT_EQ(sqliteCli(index(), "select dossier from messages where classeur='Entree'"),
              "20120302-101112-1000\n20120301-101112-1000");
    EXPECT_EQ(sqliteCli(index(), "select count(*) from messages"), "3");
}

TEST_F(IndexRebuild, AFolderThatCouldNotBeMadeIsNeverWalked)
{
    zeltest::writeFile(user / "Envoye", "a file where the sent folder should be");
    // The working folder looks like a folder of messages: it must stay out of the index.
    zeltest::TempDir working;
    writeMessage(working.path() / "20120301-101112-1000", "Subject: ailleurs\r\n\r\n");
    const QString savedWorking = QDir::currentPath();
    QDir::setCurrent(qpath(working.path()));

    EngineWorld world;
    gestionmail engine(world.services());
    world.windows.engine = &engine;
    engine.initcreate(qpath(user));
    QDir::setCurrent(savedWorking);

    EXPECT_TRUE(engine.fclasseurs[userfolder::kSent].isEmpty());
    EXPECT_EQ(sqliteCli(index(), "select count(*) from messages"), "0");
    EXPECT_FALSE(world.windows.progressWindows[0]->shown.contains("folder 3/4 max 1"));
    EXPECT_EQ(world.windows.progressWindows[0]->shown.last(), "close");
}

} // namespace
