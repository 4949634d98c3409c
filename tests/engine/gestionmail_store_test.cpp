/*
 * Checks how gestionmail creates and reads the store of a composed message in the outbox. Each new
 * message gets a directory named from the clock time and a serial, holding an infos2.rdb SQLite
 * file with an empty infos table. The fixture gives a fake world whose clock reads 3 February 2012
 * 09:05:07, points the engine's outbox entry in fclasseurs at a temp directory, and records
 * message boxes so that failures can be asserted by their texts. Later tests read token rows back
 * through the static readers, spoil databases to see them reported, and check the fixed list of
 * hidden header prefixes.
 */
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using qtest::qpath;
using qtest::sqliteCli;

class EngineStore : public ::testing::Test
{
protected:
    // world is built in the initializer list before engine, which takes its services. The declared
    // order of dir, outbox, world and engine keeps this true, and outbox is computed only after
    // dir exists.
    EngineStore() : world(QDateTime(QDate(2012, 2, 3), QTime(9, 5, 7))), engine(world.services())
    {
        outbox = dir.path() / userfolder::folderName(userfolder::kOutbox).toStdString();
        std::filesystem::create_directories(outbox);
        // createemptynewmessagefolder creates its directories under this entry, as the test with a
        // missing path shows, so it must point at the temp outbox before the first call.
        engine.fclasseurs[userfolder::kOutbox] = qpath(outbox);
    }

    QString messageDir(const QString &id) const { return qpath(outbox / id.toStdString()); }

    zeltest::TempDir dir;
    std::filesystem::path outbox;
    EngineWorld world;
    // These references bind to members of world, which is declared above them, so they stay valid
    // for the whole fixture.
    FakeClock &clock = world.clock;
    RecordingUiServices &ui = world.ui;
    gestionmail engine;
};

} // namespace

TEST_F(EngineStore, NewComposedMessagesGetOutboxDirectoriesWithAnEmptyDatabase)
{
    // A new id is the clock as yyyyMMdd-hhmmss plus the serial. For this clock the first id is
    // 20120203-090507-10000, and the serial then moves to 10001 for the next id.
    EXPECT_EQ(engine.fserialsend, 10000);
    const QString first = engine.createemptynewmessagefolder();
    const QString second = engine.createemptynewmessagefolder();
    EXPECT_EQ(first, "20120203-090507-10000");
    EXPECT_EQ(second, "20120203-090507-10001");
    // The directory holds only the database, with no hidden or temporary files beside it.
    EXPECT_EQ(QDir(messageDir(first)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"infos2.rdb"});

    const QString file = messageDir(first) + "/infos2.rdb";
    EXPECT_EQ(sqliteCli(file, ".schema infos"),
              "CREATE TABLE infos (token varchar,value1 varchar,value2 varchar,valueA integer);");
    EXPECT_EQ(sqliteCli(file, "select count(*) from infos;"), "0");
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::MessageBox), 0);

    // The clock is read at each call rather than once at construction: after the clock is set to
    // 23:59:59 on 31 December 2011, the next id starts with 20111231-235959-.
    clock.set(QDateTime(QDate(2011, 12, 31), QTime(23, 59, 59)));
    EXPECT_TRUE(engine.createemptynewmessagefolder().startsWith("20111231-235959-"));
}

TEST_F(EngineStore, ARestartCountsFrom10000AgainWithoutTakingAnExistingDirectory)
{
    const QString first = engine.createemptynewmessagefolder();
    gestionmail restarted(world.services());
    restarted.fclasseurs[userfolder::kOutbox] = qpath(outbox);
    EXPECT_EQ(restarted.fserialsend, 10000);
    // The new engine's serial starts at 10000 again, but 20120203-090507-10000 already exists, so
    // it takes 10001 and leaves the serial at 10002.
    EXPECT_EQ(restarted.createemptynewmessagefolder(), "20120203-090507-10001");
    EXPECT_EQ(restarted.fserialsend, 10002);
    EXPECT_NE(first, "");
}

TEST_F(EngineStore, AnOutboxThatCannotTakeDirectoriesIsReported)
{
    // The "gone" directory is never created, so no message directory can be made under it. The
    // engine returns an empty id and reports one message box.
    engine.fclasseurs[userfolder::kOutbox] = qpath(dir.path() / "gone");
    EXPECT_EQ(engine.createemptynewmessagefolder(), "");
    EXPECT_EQ(ui.texts(RecordingUiServices::Kind::MessageBox), QStringList{"Base de données non créée !"});
}

TEST_F(EngineStore, ReadersOfTokenRows)
{
    const QString id = engine.createemptynewmessagefolder();
    auto db = engine.opendbforwrmessage(messageDir(id));
    ASSERT_TRUE(db->isConnected());

    QString value = "x";
    int number = 5;
    // On an empty table both readers clear the value and set the number to -1. The "x" and 5 set
    // above show that the old contents are overwritten.
    gestionmail::getOneInfoDBToken(*db, "Subject", value, number);
    EXPECT_EQ(value, "");
    EXPECT_EQ(number, -1);
    gestionmail::getSummaryInfoDBToken(*db, "To", value, number);
    EXPECT_EQ(value, "");
    EXPECT_EQ(number, -1);

    // The values are bound through placeholders, so the apostrophes in the subject reach the file
    // as typed, and the sqlite command-line check at the end of the test confirms it.
    const QString insert = "insert into infos (token,value1,value2,valueA) values (?,?,?,?)";
    ASSERT_TRUE(db->execute(insert, {"To", "a@x.fr", "ZELVARON", QVariant()}));
    ASSERT_TRUE(db->execute(insert, {"Cc", "c@x.fr", "En Clair", QVariant()}));
    ASSERT_TRUE(db->execute(insert, {"To", "b@x.fr", "S/MIME", 4}));
    ASSERT_TRUE(db->execute(insert, {"Subject", "l’avis d'Hélène", QVariant(), 2}));
    ASSERT_TRUE(db->execute(insert, {"Subject", "second", QVariant(), 3}));
    // The commit matters because sqliteCli reads the file from another process, which sees only
    // committed rows.
    ASSERT_TRUE(db->commit());

    gestionmail::getSummaryInfoDBToken(*db, "To", value, number);
    // The summary joins value1 of every To row with commas, in insertion order. Its number is 4
    // here, the only valueA set among the To rows.
    EXPECT_EQ(value, "a@x.fr,b@x.fr");
    EXPECT_EQ(number, 4);
    // The single reader takes the first Subject row, not "second", along with that row's valueA of
    // 2.
    gestionmail::getOneInfoDBToken(*db, "Subject", value, number);
    EXPECT_EQ(value, "l’avis d'Hélène"); // stored and read back exactly as typed
    EXPECT_EQ(number, 2);
    gestionmail::getOneInfoDBToken(*db, "To", value, number);
    EXPECT_EQ(number, 0); // an empty valueA reads as 0
    EXPECT_EQ(sqliteCli(messageDir(id) + "/infos2.rdb", "select value1 from infos where token='Subject' limit 1;"),
              "l’avis d'Hélène");
}

TEST_F(EngineStore, OpeningADirectoryWithoutDatabaseCreatesItAndConnects)
{
    // The directory exists but holds no infos2.rdb, so opening it must create the database with
    // its infos table, as the delete below proves, and report nothing.
    std::filesystem::create_directory(outbox / "20120203-090507-10000");
    auto db = engine.opendbforwrmessage(messageDir("20120203-090507-10000"));
    ASSERT_TRUE(db->isConnected());
    EXPECT_TRUE(db->execute("delete from infos"));
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::MessageBox), 0);
}

TEST_F(EngineStore, UnusableDatabasesAreReportedAndReadAsEmpty)
{
    const struct {
        const char *name;
        void (*spoil)(const std::filesystem::path &messageDir);
    } cases[] = {
        {"corrupt", [](const std::filesystem::path &d) { zeltest::writeFile(d / "infos2.rdb", std::string(2048, '#')); }},
        {"a folder", [](const std::filesystem::path &d) { std::filesystem::create_directory(d / "infos2.rdb"); }},
        {"no directory", [](const std::filesystem::path &d) { std::filesystem::remove_all(d); }},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh world at the same time, so the message box list holds only that
        // case's text.
        EngineWorld fresh(clock.now());
        RecordingUiServices &freshUi = fresh.ui;
        gestionmail freshEngine(fresh.services());
        const std::filesystem::path messageDir = outbox / c.name;
        std::filesystem::create_directory(messageDir);
        c.spoil(messageDir);

        // Even when it fails, opening returns an object rather than null. The object is not
        // connected, and the readers then give "" and -1.
        auto db = freshEngine.opendbforwrmessage(qpath(messageDir));
        ASSERT_NE(db, nullptr) << c.name;
        EXPECT_FALSE(db->isConnected()) << c.name;
        EXPECT_EQ(freshUi.texts(RecordingUiServices::Kind::MessageBox), QStringList{"Base de données non créée !"})
            << c.name;
        QString value = "x";
        int number = 0;
        gestionmail::getSummaryInfoDBToken(*db, "To", value, number);
        EXPECT_EQ(value, "") << c.name;
        EXPECT_EQ(number, -1) << c.name;
        EXPECT_EQ(freshEngine.Createinfos2Db(qpath(messageDir)), -1) << c.name;
    }
}

TEST_F(EngineStore, HiddenHeaderPrefixesAreTheFixedListInItsOrder)
{
    // The list as the reading window must know it, column by column.
    const QStringList expected{
        "received",       "from",          "message",          "resent-message",    "in-reply",
        "references",     "return",        "x400",             "mail-system",       "x-envelope",
        "x-vms",          "x-ph",          "content-",         "x-char",            "x-uidl",
        "x-mailer",       "p1-",           "ua-",              "original-encoded",  "errors-to",
        "x-list",         "delivery-",     "disposition",      "Status",            "X-Sender",
        "Mime-Version",   "X-Priority",    "X-MSMail-Priority", "X-Zelvaron",       "User-Agent",
        "X-MimeOLE",      "X-Originating-IP", "X-WUM",         "X-eGroups-Return",  "Precedence",
        "X-Accept-Language", "X-SMZEL",    "X-MS-Has-Attach",  "X-MS-TNEF-Correlator", "Thread-Topic",
        "Thread-index",   "X-Spam"};
    // The list holds 42 prefixes with their mixed case as written. The comparison is exact, both
    // in order and in case.
    engine.initboringheaders();
    EXPECT_EQ(engine.fboringheaders, expected);
    // A second start replaces the list rather than adding to it.
    engine.initboringheaders();
    EXPECT_EQ(engine.fboringheaders, expected);
}
