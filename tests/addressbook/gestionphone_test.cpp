/*
 * Tests for gestionphone, the address book kept in an SQLite file named adresse2.rdb in a given
 * folder. Each test gets a fresh temporary folder, a recording UI that captures message boxes, and
 * a store built on that UI. InitCreate must be called first: its 0 or -1 decides whether the later
 * Addentry, entries, entriesNumbered, addresses and deleteEntry calls reach the file at all.
 * Results are read back with the sqlite command-line helper, so the tests check what the file
 * holds and not only what the store answers.
 */
#include "addressbook/gestionphone.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/recordinguiservices.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QStringList>


namespace {

using qtest::qpath;
using qtest::sqliteCli;

// Members are built in declaration order, so the folder and the recording UI exist before the
// store that is constructed from the UI.
class GestionphoneTest : public ::testing::Test
{
protected:
    QString folder() const { return qpath(dir.path()); }
    // This is the file InitCreate(folder()) opens or creates; the tests read it directly through
    // sqliteCli.
    QString file() const { return qpath(dir.path() / "adresse2.rdb"); }

    zeltest::TempDir dir;
    RecordingUiServices ui;
    gestionphone store{ui};
};

TEST_F(GestionphoneTest, ANewBookGetsItsTableAndNumbersFromOne)
{
    // InitCreate gives 0 on success. The schema has four columns, and numero is a plain integer
    // with no key or uniqueness constraint, so numbering is left to the store.
    ASSERT_EQ(store.InitCreate(folder()), 0);
    EXPECT_EQ(sqliteCli(file(), ".schema adresses"),
              "CREATE TABLE adresses (numero integer,email varchar,nom varchar,typemessage integer);");

    // Addentry returns the number it gave the entry: one more than the highest stored, so 1 on an
    // empty table.
    EXPECT_EQ(store.Addentry("a@zelvaron.fr", "alice", 1), 1);
    EXPECT_EQ(store.Addentry("b@example.org", "", 0), 2);
    EXPECT_EQ(store.Addentry("b@example.org", "", 0), 3); // the same address twice is two entries
    EXPECT_EQ(sqliteCli(file(), "select numero,email,nom,typemessage from adresses order by numero"),
              "1|a@zelvaron.fr|alice|1\n2|b@example.org||0\n3|b@example.org||0");
    // A run that succeeds raises no message box.
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::MessageBox), 0);
}

TEST_F(GestionphoneTest, TheHighestNumberIsGivenAgainOnceDeleted)
{
    ASSERT_EQ(store.InitCreate(folder()), 0);
    store.Addentry("a@x.fr", "a", 0);
    store.Addentry("b@x.fr", "b", 0);
    // fdb is the store's open database; deleting through it and committing leaves only number 1 in
    // the table.
    ASSERT_TRUE(store.fdb.execute("delete from adresses where numero=2"));
    ASSERT_TRUE(store.fdb.commit());
    // With 1 as the highest number left, the next entry gets 1 + 1 = 2, the number just freed.
    EXPECT_EQ(store.Addentry("c@x.fr", "c", 0), 2);
}

TEST_F(GestionphoneTest, ApostrophesAreStoredAsTyped)
{
    ASSERT_EQ(store.InitCreate(folder()), 0);
    // Quotes in both fields must not stop the insert, which still returns 1.
    EXPECT_EQ(store.Addentry("o'neil@x.fr", "d'artagnan", 0), 1);
    // The two columns are joined in SQL so that one string is compared.
    EXPECT_EQ(sqliteCli(file(), "select email||' '||nom from adresses"), "o'neil@x.fr d'artagnan");
}

TEST_F(GestionphoneTest, AnExistingFileIsOpenedUnchanged)
{
    // The file already exists with an unrelated table before the store sees it.
    sqliteCli(file(), "create table other (x integer)");
    ASSERT_EQ(store.InitCreate(folder()), 0);
    // InitCreate returns 0 on an existing file but adds no adresses table to it.
    EXPECT_EQ(sqliteCli(file(), ".tables"), "other");
}

TEST_F(GestionphoneTest, ABookThatCannotBeCreatedIsReported)
{
    // A folder that does not exist makes InitCreate return -1 and show exactly this one message
    // box.
    EXPECT_EQ(store.InitCreate(folder() + "/missing"), -1);
    EXPECT_EQ(ui.texts(RecordingUiServices::Kind::MessageBox),
              QStringList{QString::fromUtf8("Carnet d'adresse non créé de données non créée !")});
    // After a failed InitCreate, Addentry returns -1 instead of a number.
    EXPECT_EQ(store.Addentry("a@x.fr", "a", 0), -1);
    // An address book that is not there reads as empty and changes nothing.
    EXPECT_TRUE(store.entries().empty());
    EXPECT_TRUE(store.entriesNumbered(1).empty());
    // addresses() gives std::nullopt here rather than an empty set, while the entry lists are
    // empty and deleteEntry returns false.
    EXPECT_EQ(store.addresses(), std::nullopt);
    EXPECT_FALSE(store.deleteEntry(1));
}

TEST_F(GestionphoneTest, AFileWithoutTheTableReadsAsEmpty)
{
    // The file opens without error, but with no adresses table every read is empty or nullopt and
    // Addentry fails with -1.
    sqliteCli(file(), "create table other (x integer)");
    ASSERT_EQ(store.InitCreate(folder()), 0);
    EXPECT_TRUE(store.entries({"a", ""}).empty());
    EXPECT_EQ(store.addresses(), std::nullopt);
    EXPECT_EQ(store.Addentry("a@x.fr", "a", 0), -1);
}

TEST_F(GestionphoneTest, AFileCutToNothingGetsItsTable)
{
    // A zero-byte file is treated as a new book: the table is created in it, unlike in a file that
    // already holds other tables.
    zeltest::writeFile(dir.path() / "adresse2.rdb", "");
    ASSERT_EQ(store.InitCreate(folder()), 0);
    EXPECT_EQ(store.Addentry("a@x.fr", "a", 0), 1);
    EXPECT_EQ(sqliteCli(file(), "select numero,email from adresses"), "1|a@x.fr");
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::MessageBox), 0);
}

// Names of the entries a search lists, in the database's order.
QStringList namesFound(gestionphone &store, const AddressSearch &search)
{
    QStringList names;
    // An AddressSearch is built from a name prefix, then an email prefix.
    for (const AddressEntry &entry : store.entries(search))
        names.append(entry.nom);
    return names;
}

TEST_F(GestionphoneTest, SearchesMatchTheBeginningOfNameAndAddress)
{
    ASSERT_EQ(store.InitCreate(folder()), 0);
    store.Addentry("jdupont@zelvaron.fr", "dupont jean", 1);
    store.Addentry("mdurand@example.org", "durand marie", 0);
    store.Addentry("dupuis@example.org", "martin paul", 0);
    store.Addentry("o'brien@example.org", "o'brien kate", 0);
    // An empty name is stored as it is, and the empty search still lists it.
    store.Addentry("x_y@example.org", "", 0);
    // As the directory gives them.
    store.Addentry("eoconnor@zelvaron.fr", "Dr Ève O Connor, Nîmes", 1);
    store.Addentry("Œuvres@exemple.fr", "Œuvres Sociales, Évry", 1);
    store.Addentry("cunal@zelvaron.fr", "ÇELIK ÜNAL, Saint-Étienne", 1);
    store.Addentry("smuller@zelvaron.fr", "σοφία müller, Strasbourg", 1);
    struct Case
    {
        const char *nom;
        const char *email;
        QStringList expected;
    };
    // Each case gives a name prefix, an email prefix and the names expected. Both prefixes must
    // match when both are given, and an empty prefix matches everything. A typed % stands for any
    // run of characters and a typed _ for any one character, so ÇELIK_ÜNAL%ÉTIENNE matches the
    // space and ", Saint-".
    const Case cases[] = {
        {"", "", {"dupont jean", "durand marie", "martin paul", "o'brien kate", "", "Dr Ève O Connor, Nîmes",
                  "Œuvres Sociales, Évry", "ÇELIK ÜNAL, Saint-Étienne", "σοφία müller, Strasbourg"}},
        {"du", "", {"dupont jean", "durand marie"}},
        {"DU", "", {"dupont jean", "durand marie"}},
        {"", "du", {"martin paul"}},
        {"", "zelvaron", {}}, // the beginning only
        {"du", "m", {"durand marie"}},
        {"o'b", "", {"o'brien kate"}},
        {"", "o'brien@", {"o'brien kate"}},
        {"%jean", "", {"dupont jean"}}, // the typed wildcards keep their meaning
        {"", "x_y", {""}},
        {"'; drop table adresses; --", "", {}},
        // The case of every letter is ignored on both sides, not only that of ASCII ones.
        {"Dr Ève", "", {"Dr Ève O Connor, Nîmes"}},
        {"DR ÈVE", "", {"Dr Ève O Connor, Nîmes"}},
        {"dr ève o", "", {"Dr Ève O Connor, Nîmes"}},
        {"dr eve", "", {}}, // a letter with an accent is another letter
        {"ève", "", {}},
        {"œuvres", "", {"Œuvres Sociales, Évry"}},
        {"ŒUVRES SOCIALES, ÉVRY", "", {"Œuvres Sociales, Évry"}},
        {"çelik ü", "", {"ÇELIK ÜNAL, Saint-Étienne"}},
        {"ÇELIK_ÜNAL%ÉTIENNE", "", {"ÇELIK ÜNAL, Saint-Étienne"}},
        {"ΣΟΦΊΑ MÜ", "", {"σοφία müller, Strasbourg"}},
        {"", "ŒUVRES@EXEMPLE", {"Œuvres Sociales, Évry"}},
        {"œ", "œ", {"Œuvres Sociales, Évry"}},
        {"œ", "eo", {}},
    };
    // SCOPED_TRACE labels any failure with the case's two prefixes.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.nom) + " / " + c.email);
        EXPECT_EQ(namesFound(store, {QString::fromUtf8(c.nom), QString::fromUtf8(c.email)}), c.expected);
    }
    // The entries keep the case they were stored in.
    EXPECT_EQ(sqliteCli(file(), "select count(*) from adresses where email = 'Œuvres@exemple.fr'"), "1");
    // Still nine rows: no search, including the one holding a drop table statement, changed the
    // table.
    EXPECT_EQ(sqliteCli(file(), "select count(*) from adresses"), "9");
}

TEST_F(GestionphoneTest, EntriesAreFoundAndDeletedByNumber)
{
    ASSERT_EQ(store.InitCreate(folder()), 0);
    store.Addentry("a@x.fr", "alice", 1);
    store.Addentry("B@x.fr", "", 0);

    const std::vector<AddressEntry> second = store.entriesNumbered(2);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].email, "B@x.fr");
    EXPECT_EQ(second[0].nom, "");
    EXPECT_EQ(second[0].typemessage, 0);
    EXPECT_TRUE(store.entriesNumbered(3).empty());

    EXPECT_EQ(store.addresses(), QSet<QString>({"a@x.fr", "B@x.fr"})); // exactly as stored

    EXPECT_TRUE(store.deleteEntry(1));
    EXPECT_TRUE(store.deleteEntry(7)); // nothing of that number: nothing to do
    EXPECT_EQ(sqliteCli(file(), "select numero||'|'||email from adresses"), "2|B@x.fr");
}

} // namespace
