/*
 * Tests DirectoryImport against an address book created in a temporary folder. XML is fed from
 * memory and the book is read back through the sqlite command line. Each test checks the entries
 * added, the count returned, how often the progress callback ran and whether the import reports a
 * partial read. The cases cover naming and duplicates, tag matching, encodings, malformed or
 * oversized input, and the limits on file size, field length and user count.
 */
#include "addressbook/directory_import.h"
#include "addressbook/gestionphone.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/recordinguiservices.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

namespace {

using qtest::qpath;
using qtest::sqliteCli;

// One <utilisateur> of a directory export; a null field is left out of it.
struct User
{
    const char *nom;
    const char *email;
    const char *ville;
};

// Each user gets the id 42 and its fields in the order nom, ville, email. An empty declaration
// leaves only the version in the XML prolog.
QByteArray directory(std::initializer_list<User> users, const QByteArray &declaration = "encoding=\"UTF-8\"")
{
    QByteArray xml = "<?xml version=\"1.0\" " + declaration + "?>\n<utilisateurs>\n";
    for (const User &user : users) {
        xml += "  <utilisateur>\n    <id>42</id>\n";
        if (user.nom)
            xml += QByteArray("    <nom>") + user.nom + "</nom>\n";
        if (user.ville)
            xml += QByteArray("    <ville>") + user.ville + "</ville>\n";
        if (user.email)
            xml += QByteArray("    <email>") + user.email + "</email>\n";
        xml += "  </utilisateur>\n";
    }
    return xml + "</utilisateurs>\n";
}

class DirectoryImportTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(store.InitCreate(qpath(dir.path())), 0); }

    // Takes the XML by value because QBuffer needs a modifiable array. Returns the number of
    // entries added and keeps partlyRead for the test to check.
    int import(QByteArray xml)
    {
        QBuffer source(&xml);
        source.open(QIODevice::ReadOnly);
        // The callback only counts. The tests expect one call per user read: eleven for eleven
        // users, and no more than kMostUsers.
        const DirectoryImport::Outcome outcome = DirectoryImport(store, [this] { ++yields; }).run(source);
        partlyRead = outcome.partlyRead;
        return outcome.added;
    }
    QString book() const
    {
        // One line per entry in numero order, with columns joined by a bar, so a whole book
        // compares as one string.
        return sqliteCli(qpath(dir.path() / "adresse2.rdb"),
                         "select numero||'|'||email||'|'||nom||'|'||typemessage from adresses order by numero");
    }

    zeltest::TempDir dir;
    RecordingUiServices ui;
    gestionphone store{ui};
    int yields = 0;
    bool partlyRead = false;
};

TEST_F(DirectoryImportTest, NewUsersBecomeNetworkCorrespondentsNamedWithTheirTown)
{
    // An entry already in the book. The import must keep it as it is and skip the user with the
    // same address.
    store.Addentry("deja@zelvaron.fr", "déjà là", 1);
    const int added = import(directory({
        {"Dupont Jean", "jdupont@zelvaron.fr", "Lyon"},
        {"Sans Ville", "sv@zelvaron.fr", nullptr},
        {"L'Hôpital \"Nord\"", "O'Neil@Example.ORG", "Saint-Jean-d'Angély"}, // quotes of names and towns only
        {"Pas d'arobase", "pas-une-adresse", "Nice"},
        {" Blancs ", "\n blancs@zelvaron.fr ", " Metz "},
        {"Deuxième Dupont", "jdupont@zelvaron.fr", "Lyon"}, // the first of an address counts
        {"Déjà", "deja@zelvaron.fr", "Paris"},
        {nullptr, "sansnom@zelvaron.fr", "Lille"},
        {"Sans Adresse", nullptr, "Lille"},
        {"Marie & Paul", "mp@zelvaron.fr", "Caen &lt;14&gt;"}, // taken as written, entities included
        {"Durand <i>Marie</i>", "md@zelvaron.fr", "Brest"},
    }));
    // Four of the eleven users are skipped: the repeated address, the address already in the book,
    // the user without a name and the user without an address.
    EXPECT_EQ(added, 7);
    EXPECT_EQ(yields, 11);
    // The name is nom, a comma and ville, with nothing after the comma when there is no town.
    // Apostrophes and double quotes in name and town become spaces, while the address keeps its
    // own. Spaces, line breaks, entities and markup stay as written, and an address without an at
    // sign is still taken.
    EXPECT_EQ(book(), QString::fromUtf8("1|deja@zelvaron.fr|déjà là|1\n"
                                        "2|jdupont@zelvaron.fr|Dupont Jean, Lyon|1\n"
                                        "3|sv@zelvaron.fr|Sans Ville, |1\n"
                                        "4|O'Neil@Example.ORG|L Hôpital  Nord , Saint-Jean-d Angély|1\n"
                                        "5|pas-une-adresse|Pas d arobase, Nice|1\n"
                                        "6|\n blancs@zelvaron.fr | Blancs ,  Metz |1\n"
                                        "7|mp@zelvaron.fr|Marie & Paul, Caen &lt;14&gt;|1\n"
                                        "8|md@zelvaron.fr|Durand <i>Marie</i>, Brest|1"));
    EXPECT_FALSE(partlyRead);

    // A second import of the same file finds every address and adds nothing.
    EXPECT_EQ(import(directory({{"Dupont Jean", "jdupont@zelvaron.fr", "Lyon"}})), 0);
    EXPECT_EQ(sqliteCli(qpath(dir.path() / "adresse2.rdb"), "select count(*) from adresses"), "8");
}

TEST_F(DirectoryImportTest, ABookThatCannotBeReadTakesNoOne)
{
    // With the table gone, the import adds nothing and does not create the table again.
    ASSERT_TRUE(store.fdb.execute("drop table adresses") && store.fdb.commit());
    EXPECT_EQ(import(directory({{"Dupont Jean", "jdupont@zelvaron.fr", "Lyon"}})), 0);
    EXPECT_EQ(sqliteCli(qpath(dir.path() / "adresse2.rdb"), ".tables"), "");
}

TEST_F(DirectoryImportTest, TagsIgnoreCaseAndOrderAndOnlyTheFirstFieldCounts)
{
    // Tags match whatever their case. Only the first email counts. A tag that merely starts with a
    // field's name is not that field. A field inside a nested element still belongs to its user,
    // and an utilisateurs element is not a user.
    const QByteArray xml = "<Annuaire><UTILISATEUR><Email>a@zelvaron.fr</Email><email>b@zelvaron.fr</email>"
                           "<NOM>Alpha</NOM><nomination>X</nomination><Ville>Ay</Ville></UTILISATEUR>"
                           "<utilisateur><fiche><nom>Beta <b>B</b></nom><email>c@zelvaron.fr</email></fiche>"
                           "</utilisateur><utilisateurs><nomade>n</nomade></utilisateurs></Annuaire>";
    EXPECT_EQ(import(xml), 2);
    EXPECT_EQ(book(), "1|a@zelvaron.fr|Alpha, Ay|1\n2|c@zelvaron.fr|Beta <b>B</b>, |1");
}

TEST_F(DirectoryImportTest, UTF8IsReadAsSuchAndAnyOtherFileAsLatin1WhateverItDeclares)
{
    const struct
    {
        const char *name;
        QByteArray xml;
    } cases[] = {
        {"Latin-1, no declaration", directory({{"B\xe9" "atrice", "b@zelvaron.fr", "N\xee" "mes"}}, "")},
        {"Latin-1 declared", directory({{"B\xe9" "atrice", "b@zelvaron.fr", "N\xee" "mes"}}, "encoding=\"ISO-8859-1\"")},
        {"Latin-1 declared as UTF-8", directory({{"B\xe9" "atrice", "b@zelvaron.fr", "N\xee" "mes"}})},
        {"UTF-8, no declaration", directory({{"B\xc3\xa9" "atrice", "b@zelvaron.fr", "N\xc3\xae" "mes"}}, "")},
        {"UTF-8 with its mark",
         "\xef\xbb\xbf" + directory({{"B\xc3\xa9" "atrice", "b@zelvaron.fr", "N\xc3\xae" "mes"}})},
    };
    // Each case writes the same name and town in another encoding and must give the same entry,
    // even when a Latin-1 file declares UTF-8.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The book is emptied before each case, and the expected entry is numbered 1 again.
        ASSERT_TRUE(store.fdb.execute("delete from adresses") && store.fdb.commit());
        EXPECT_EQ(import(c.xml), 1);
        EXPECT_EQ(book(), QString::fromUtf8("1|b@zelvaron.fr|Béatrice, Nîmes|1"));
        EXPECT_FALSE(partlyRead);
    }
    // Windows-1252 letters outside Latin-1 come through too.
    ASSERT_TRUE(store.fdb.execute("delete from adresses") && store.fdb.commit());
    EXPECT_EQ(import(directory({{"C\x9c" "ur", "c@zelvaron.fr", "Li\xe8ge"}}, "")), 1);
    EXPECT_EQ(book(), QString::fromUtf8("1|c@zelvaron.fr|Cœur, Liège|1"));
}

TEST_F(DirectoryImportTest, HostileFilesAddOnlyWhatTheyHoldSoundly)
{
    // One byte over the field limit. The case below uses exactly the limit, which is accepted.
    const QByteArray longName(DirectoryImport::kLongestField + 1, 'n');
    // Fifty thousand nested elements inside a user, then as many closings, so depth alone must not
    // stop the reading.
    const QByteArray deep = QByteArray("<x>").repeated(50000) + QByteArray("</x>").repeated(50000);
    struct Case
    {
        const char *name;
        QByteArray xml;
        QString expected;
        bool partlyRead;
    };
    // An overlong field drops only its user, and input that breaks off keeps the users read before
    // the break; both set the partial flag. Garbage, empty input, deep nesting, unmatched closings
    // and entity declarations do not set it, and entity references stay as literal text.
    const Case cases[] = {
        {"nothing of a directory", "\x00\xff\xfe garbage <<<>>> \x01", "", false},
        {"empty", "", "", false},
        {"a user whose field is too long",
         directory({{longName.constData(), "long@zelvaron.fr", "X"}, {"Court", "court@zelvaron.fr", "Y"}}),
         "1|court@zelvaron.fr|Court, Y|1", true},
        {"a field at the limit",
         directory({{QByteArray(DirectoryImport::kLongestField, 'n').constData(), "n@zelvaron.fr", ""}}),
         "1|n@zelvaron.fr|" + QString(DirectoryImport::kLongestField, u'n') + ", |1", false},
        {"a closing tag cut short, then a user never closed",
         "<a><utilisateur><nom>Un</nom><email>un@zelvaron.fr</email></utilisateur>"
         "<utilisateur><nom>Deux</nom><email>deux@zelvaron.fr</email></utilisateur <utilisateur>",
         "1|un@zelvaron.fr|Un, |1\n2|deux@zelvaron.fr|Deux, |1", true},
        {"cut inside a user",
         "<a><utilisateur><nom>Un</nom><email>un@zelvaron.fr</email></utilisateur><utilisateur><nom>Deux</nom>"
         "<email>deux@zelvaron.fr</email>",
         "1|un@zelvaron.fr|Un, |1", true},
        {"an opening tag that never ends", "<a><utilisateur", "", true},
        {"deeply nested", "<a><utilisateur><nom>Un</nom><email>un@zelvaron.fr</email>" + deep + "</utilisateur></a>",
         "1|un@zelvaron.fr|Un, |1", false},
        {"closing tags without users, then a user",
         "</utilisateur>" + QByteArray("</utilisateur>").repeated(100000)
             + "<utilisateur><nom>Un</nom><email>un@zelvaron.fr</email></utilisateur>",
         "1|un@zelvaron.fr|Un, |1", false},
        {"entities are text, never expanded",
         "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<a><utilisateur><nom>&b;</nom><email>g@zelvaron.fr</email></utilisateur></a>",
         "1|g@zelvaron.fr|&b;, |1", false},
        {"an outside entity, never fetched",
         "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<a><utilisateur><nom>&x;</nom><email>x@zelvaron.fr</email></utilisateur></a>",
         "1|x@zelvaron.fr|&x;, |1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store.fdb.execute("delete from adresses") && store.fdb.commit());
        import(c.xml);
        EXPECT_EQ(book(), c.expected);
        EXPECT_EQ(partlyRead, c.partlyRead);
    }
}

TEST_F(DirectoryImportTest, OnlyTheBeginningOfAHugeFileIsRead)
{
    // A comment of kLargestFile bytes pushes the second user past the most that is read.
    QByteArray xml = "<a><utilisateur><nom>Un</nom><email>un@zelvaron.fr</email></utilisateur><!--";
    xml += QByteArray(DirectoryImport::kLargestFile, 'x');
    xml += "--><utilisateur><nom>Deux</nom><email>deux@zelvaron.fr</email></utilisateur></a>";
    EXPECT_EQ(import(xml), 1);
    EXPECT_EQ(book(), "1|un@zelvaron.fr|Un, |1");
    EXPECT_TRUE(partlyRead);
}

TEST_F(DirectoryImportTest, UsersPastTheMostReadAreLeftOut)
{
    QByteArray xml = "<a>";
    const QByteArray same = "<utilisateur><nom>M</nom><email>m@zelvaron.fr</email></utilisateur>";
    // The same address kMostUsers times gives a single entry, and the extra user after them is
    // never reached.
    xml += same.repeated(DirectoryImport::kMostUsers);
    xml += "<utilisateur><nom>Trop</nom><email>trop@zelvaron.fr</email></utilisateur></a>";
    EXPECT_EQ(import(xml), 1);
    // The callback runs once for each user read up to the limit, and not for the user left out.
    EXPECT_EQ(yields, DirectoryImport::kMostUsers);
    EXPECT_EQ(book(), "1|m@zelvaron.fr|M, |1");
    EXPECT_TRUE(partlyRead);
}

} // namespace
