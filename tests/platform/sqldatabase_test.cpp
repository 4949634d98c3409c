/*
 * Exercises SqlDatabase against real SQLite files in a temporary directory, checking each result
 * through the class and also through sqliteCli, a separate reader of the same file. The tests pin
 * down the connection lifecycle: connect never creates a file, while createDatabaseFile does and
 * leaves the connection open in WAL mode. Writes stay pending until commit, rollback or a
 * savepoint's rollback. Every failure is a false or nullopt status with a code and a message. A
 * last test feeds damaged copies of a sound database to connectChecked and checks that damage is
 * told apart from a locked or missing file.
 */
#include "platform/sqldatabase.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using qtest::qpath;
using qtest::sqliteCli;

TEST(SqlDatabase, ConnectingNeverCreatesAFileCreatingDoes)
{
    zeltest::TempDir dir;
    const QString file = qpath(dir.path() / "toc2.rdb");
    SqlDatabase db(file);
    // On a path with no file, connect fails with a nonzero code, and the check after it shows no
    // file is left behind.
    EXPECT_FALSE(db.connect());
    EXPECT_FALSE(db.isConnected());
    EXPECT_NE(db.lastErrorCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "toc2.rdb"));

    // createDatabaseFile both makes the file and connects, so isConnected is true without a
    // separate connect.
    ASSERT_TRUE(db.createDatabaseFile());
    EXPECT_TRUE(db.isConnected());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "toc2.rdb"));
    db.close();
    // The journal mode is read by an outside process after a reconnect, so wal here means the mode
    // is stored in the file, not only set on one connection.
    EXPECT_TRUE(db.connect());
    EXPECT_EQ(sqliteCli(file, QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
}

TEST(SqlDatabase, AFileThatIsNoDatabaseDoesNotConnect)
{
    zeltest::TempDir dir;
    // 4096 bytes of 'x' carry no SQLite header, so the file exists but is not a database.
    zeltest::writeFile(dir.path() / "bad.rdb", std::string(4096, 'x'));
    SqlDatabase db(qpath(dir.path() / "bad.rdb"));
    EXPECT_FALSE(db.connect());
    EXPECT_FALSE(db.isConnected());
    EXPECT_FALSE(db.lastErrorMessage().isEmpty());
    // With no connection, execute and select report failure as false and nullopt instead of
    // throwing.
    EXPECT_FALSE(db.execute(QStringLiteral("select 1")));
    EXPECT_EQ(db.select(QStringLiteral("select 1")), std::nullopt);
}

TEST(SqlDatabase, BoundValuesArriveVerbatimAndCommitMakesThemVisible)
{
    zeltest::TempDir dir;
    const QString file = qpath(dir.path() / "infos2.rdb");
    SqlDatabase db(file);
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.execute(QStringLiteral("create table infos (token varchar,value1 varchar,value2 varchar,valueA integer)")));
    ASSERT_TRUE(db.commit());
    // The text holds straight and typographic apostrophes, a non-Latin-1 letter and an SQL tail
    // that would drop the table if pasted into the statement; bound as a parameter it must be
    // stored as is, and the table must survive.
    const QString hostile = QStringLiteral("l'avis’ de Cœur'); drop table infos; --");
    // A default QVariant binds as SQL NULL and 7 as an integer, which the typeof query after the
    // commit confirms.
    ASSERT_TRUE(db.execute(QStringLiteral("insert into infos (token,value1,value2,valueA) values (?,?,?,?)"),
                           {QStringLiteral("Subject"), hostile, QVariant(), 7}));
    // Pending until commit: another reader does not see the row yet.
    EXPECT_EQ(sqliteCli(file, QStringLiteral("select count(*) from infos;")), QStringLiteral("0"));
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(sqliteCli(file, QStringLiteral("select value1 from infos;")), hostile);
    // sqliteCli separates columns with '|', hence null|7.
    EXPECT_EQ(sqliteCli(file, QStringLiteral("select typeof(value2), valueA from infos;")), QStringLiteral("null|7"));

    const auto rows = db.select(QStringLiteral("select * from infos where token=?"), {QStringLiteral("Subject")});
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 1);
    // Lookup by column name ignores case here: VALUE1 finds value1.
    EXPECT_EQ(rows->value(0, QStringLiteral("VALUE1")).toString(), hostile);
    // Index 3 is valueA, the fourth column of select *.
    EXPECT_EQ(rows->value(0, 3).toInt(), 7);
    EXPECT_TRUE(rows->value(0, 2).isNull());
    // An out-of-range row or an unknown column name gives a null QVariant, not an error.
    EXPECT_TRUE(rows->value(1, 0).isNull());
    EXPECT_TRUE(rows->value(0, QStringLiteral("nothing")).isNull());
}

TEST(SqlDatabase, CloseKeepsPendingWorkAndRollbackDropsIt)
{
    zeltest::TempDir dir;
    const QString file = qpath(dir.path() / "t.rdb");
    {
        SqlDatabase db(file);
        ASSERT_TRUE(db.createDatabaseFile());
        ASSERT_TRUE(db.execute(QStringLiteral("create table t (v integer)")));
        ASSERT_TRUE(db.execute(QStringLiteral("insert into t values (1)")));
        ASSERT_TRUE(db.commit());
        ASSERT_TRUE(db.execute(QStringLiteral("insert into t values (2)")));
        ASSERT_TRUE(db.rollback());
        ASSERT_TRUE(db.execute(QStringLiteral("insert into t values (3)")));
    } // closed with the insert of 3 pending
    // 1,3 shows that the rollback dropped only 2 and that closing kept the pending 3.
    EXPECT_EQ(sqliteCli(file, QStringLiteral("select group_concat(v) from t;")), QStringLiteral("1,3"));
}

// A savepoint undoes its own part alone, and ends without committing anything, whether it opened the transaction
// or found one open.
TEST(SqlDatabase, ASavepointUndoesItsOwnPartAndLeavesTheRestPending)
{
    zeltest::TempDir dir;
    const QString file = qpath(dir.path() / "t.rdb");
    SqlDatabase db(file);
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.execute(QStringLiteral("create table t (v integer)")) && db.commit());
    // Each call binds v as the single parameter and adds one row to the open transaction.
    const auto inserted = [&](int v) { return db.execute(QStringLiteral("insert into t values (?)"), {v}); };

    // Trace: 1 is inserted under a savepoint that is then released; 2 joins outside any savepoint;
    // 3 is undone by rolling back to its own savepoint; 4 is released like 1.
    ASSERT_TRUE(db.savepoint() && inserted(1) && db.releaseSavepoint());
    ASSERT_TRUE(inserted(2));
    ASSERT_TRUE(db.savepoint() && inserted(3));
    ASSERT_TRUE(db.rollbackToSavepoint());
    ASSERT_TRUE(db.savepoint() && inserted(4) && db.releaseSavepoint());
    // Released savepoints commit nothing, so the outside reader still counts zero rows; after
    // commit it sees 1,2,4 and never 3.
    EXPECT_EQ(sqliteCli(file, QStringLiteral("select count(*) from t;")), QStringLiteral("0"));
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(sqliteCli(file, QStringLiteral("select group_concat(v) from t;")), QStringLiteral("1,2,4"));
}

TEST(SqlDatabase, ErrorsAreStatusesNotExceptions)
{
    zeltest::TempDir dir;
    SqlDatabase db(qpath(dir.path() / "t.rdb"));
    // Before createDatabaseFile there is no connection, so even a valid statement and a commit
    // fail.
    EXPECT_FALSE(db.execute(QStringLiteral("select 1")));
    EXPECT_FALSE(db.commit());
    ASSERT_TRUE(db.createDatabaseFile());
    EXPECT_FALSE(db.execute(QStringLiteral("select * from nowhere")));
    // The message for a missing table names that table.
    EXPECT_TRUE(db.lastErrorMessage().contains(QStringLiteral("nowhere")));
    EXPECT_FALSE(db.lastErrorIsDamage()) << "a statement's own error says nothing of the file";
    // An empty value list for a statement with one placeholder fails rather than binding NULL, and
    // a text holding two statements fails as well.
    EXPECT_FALSE(db.execute(QStringLiteral("select ?"), {}));
    EXPECT_FALSE(db.execute(QStringLiteral("select 1; select 2")));
    EXPECT_TRUE(db.execute(QStringLiteral("select ?"), {1}));
    // A success resets lastErrorCode to 0, clearing the error left by the calls above.
    EXPECT_EQ(db.lastErrorCode(), 0);
    // A default-constructed SqlDatabase cannot create a file either.
    EXPECT_FALSE(SqlDatabase().createDatabaseFile());
}

TEST(SqlDatabase, AStatementRunAgainTakesItsNewValuesAndOutlivesAFailure)
{
    zeltest::TempDir dir;
    SqlDatabase db(qpath(dir.path() / "t.rdb"));
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.execute(QStringLiteral("create table t (v integer unique)")));
    const QString insert = QStringLiteral("insert into t (v) values (?)");
    EXPECT_TRUE(db.execute(insert, {1}));
    // The duplicate breaks the unique constraint; the following calls show the same statement text
    // still runs afterwards with new values.
    EXPECT_FALSE(db.execute(insert, {1})) << "unique";
    EXPECT_TRUE(db.execute(insert, {2}));
    EXPECT_FALSE(db.execute(insert, {})) << "parameters missing";
    EXPECT_TRUE(db.execute(insert, {3}));
    const QString select = QStringLiteral("select v from t where v >= ? order by v");
    // Rows 1, 2 and 3 exist: v >= 1 returns three rows and v >= 3 one, so each call uses its own
    // bound value.
    EXPECT_EQ(db.select(select, {1})->size(), 3);
    EXPECT_EQ(db.select(select, {3})->size(), 1);
    ASSERT_TRUE(db.commit());

    // Closed and opened again, the same texts run on the new connection.
    db.close();
    ASSERT_TRUE(db.connect());
    EXPECT_TRUE(db.execute(insert, {4}));
    // After reconnecting, v >= 2 yields 2,3,4 in order, so row index 2 is the newly inserted 4.
    EXPECT_EQ(db.select(select, {2})->value(2, 0).toInt(), 4);
    ASSERT_TRUE(db.commit());
    // Four rows: 1, 2 and 3 from before the close and 4 from after it.
    EXPECT_EQ(sqliteCli(db.databaseFile(), QStringLiteral("select count(*) from t")).trimmed(), QStringLiteral("4"));
}

namespace {

// A database of some pages, as an index of a few hundred messages is.
QByteArray soundDatabase(const QString &file)
{
    SqlDatabase db(file);
    EXPECT_TRUE(db.createDatabaseFile());
    EXPECT_TRUE(db.execute(QStringLiteral("create table messages (dossier varchar, subject varchar)")));
    for (int n = 0; n < 300; ++n)
        EXPECT_TRUE(db.execute(QStringLiteral("insert into messages values (?, ?)"),
                               {QString::number(n), QString(300, u'x')}));
    // The bytes are read only after close, once the connection no longer holds the file.
    db.close();
    return QByteArray::fromStdString(zeltest::readFile(file.toStdString()));
}

} // namespace

// A file whose content is damaged, however, is told from a sound one and from one that merely cannot be read now.
TEST(SqlDatabase, ACheckedConnectionTellsADamagedFileFromOneThatCannotBeRead)
{
    // name labels the failure trace; damage turns the sound bytes into a broken copy.
    struct Case
    {
        const char *name;
        QByteArray (*damage)(QByteArray);
    };
    // The damages keep half the file, keep only its first 50 bytes (inside the 100-byte SQLite
    // header), zero it, fill it with a generated pattern, set the fourth 4096-byte page to 0x5a,
    // or rewrite four bytes at offset 44 as the last name says.
    const Case damaged[] = {
        {"cut short", [](QByteArray b) { return b.left(b.size() / 2); }},
        {"cut inside its header", [](QByteArray b) { return b.left(50); }},
        {"zeroed", [](QByteArray b) { return QByteArray(b.size(), '\0'); }},
        {"random bytes", [](QByteArray b) {
             for (qsizetype i = 0; i < b.size(); ++i)
                 b[i] = static_cast<char>((i * 7919 + 13) % 251);
             return b;
         }},
        {"one page overwritten", [](QByteArray b) { return b.replace(3 * 4096, 4096, QByteArray(4096, '\x5a')); }},
        {"a schema format SQLite does not know",
         [](QByteArray b) { return b.replace(44, 4, QByteArray::fromHex("00000005")); }},
    };
    zeltest::TempDir dir;
    const QString file = qpath(dir.path() / "toc2.rdb");
    const QByteArray sound = soundDatabase(file);
    // The page overwrite at 3 * 4096 needs the file to reach past that page; more than eight pages
    // leaves room.
    ASSERT_GT(sound.size(), 8 * 4096);
    for (const Case &c : damaged) {
        SCOPED_TRACE(c.name);
        // Every case starts from the sound bytes, not from the previous case's damage.
        zeltest::writeFile(dir.path() / "toc2.rdb", c.damage(sound).toStdString());
        SqlDatabase db(file);
        // connectChecked must refuse the file, stay disconnected and class the failure as damage;
        // the code and message are printed if it does not.
        EXPECT_FALSE(db.connectChecked());
        EXPECT_FALSE(db.isConnected());
        EXPECT_TRUE(db.lastErrorIsDamage()) << db.lastErrorCode() << " " << db.lastErrorMessage().toStdString();
    }

    // Restoring the sound bytes shows that the checks above rejected the damage, not the path.
    zeltest::writeFile(dir.path() / "toc2.rdb", sound.toStdString());
    SqlDatabase db(file);
    EXPECT_TRUE(db.connectChecked());
    EXPECT_EQ(db.select(QStringLiteral("select count(*) from messages"))->value(0, 0), 300);
    db.close();

    // Another program holds the file for itself: not damage.
    sqlite3 *holder = nullptr;
    // A raw SQLite connection with exclusive locking and an open exclusive transaction keeps the
    // file locked while its contents stay sound.
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(db.connectChecked());
    EXPECT_FALSE(db.lastErrorIsDamage()) << db.lastErrorMessage().toStdString();
    // The lock counts as a disk-side failure rather than damage.
    EXPECT_TRUE(db.lastErrorIsTheDisks());
    sqlite3_close(holder);

    // Nor is a missing file.
    SqlDatabase missing(qpath(dir.path() / "absent.rdb"));
    // An absent file also fails, but is likewise not counted as damage.
    EXPECT_FALSE(missing.connectChecked());
    EXPECT_FALSE(missing.lastErrorIsDamage());
}
