#include "addressbook/gestionphone.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/recordinguiservices.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>


namespace {

using qtest::qpath;
using qtest::sqliteCli;

class GestionphoneTest : public ::testing::Test
{
protected:
    QString folder() const { return qpath(dir.path()); }
    QString file() const { return qpath(dir.path() / "adresse2.rdb"); }

    zeltest::TempDir dir;
    RecordingUiServices ui;
    gestionphone store{ui};
};

TEST_F(GestionphoneTest, ANewBookGetsItsTableAndNumbersFromOne)
{
    ASSERT_EQ(store.InitCreate(folder()), 0);
    EXPECT_EQ(sqliteCli(file(), ".schema adresses"),
              "CREATE TABLE adresses (numero integer,email varchar,nom varchar,typemessage integer);");

    EXPECT_EQ(store.Addentry("a@zelvaron.fr", "alice", 1), 1);
    EXPECT_EQ(store.Addentry("b@example.org", "", 0), 2);
    EXPECT_EQ(store.Addentry("b@example.org", "", 0), 3); // the same address twice is two entries
    EXPECT_EQ(sqliteCli(file(), "select numero,email,nom,typemessage from adresses order by numero"),
              "1|a@zelvaron.fr|alice|1\n2|b@example.org||0\n3|b@example.org||0");
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::MessageBox), 0);
}

TEST_F(GestionphoneTest, TheHighestNumberIsGivenAgainOnceDeleted)
{
    ASSERT_EQ(store.InitCreate(folder()), 0);
    store.Addentry("a@x.fr", "a", 0);
    store.Addentry("b@x.fr", "b", 0);
    ASSERT_TRUE(store.fdb.execute("delete from adresses where numero=2"));
    ASSERT_TRUE(store.fdb.commit());
    EXPECT_EQ(store.Addentry("c@x.fr", "c", 0), 2);
}

TEST_F(GestionphoneTest, ApostrophesAreStoredAsTyped)
{
    ASSERT_EQ(store.InitCreate(folder()), 0);
    EXPECT_EQ(store.Addentry("o'neil@x.fr", "d'artagnan", 0), 1);
    EXPECT_EQ(sqliteCli(file(), "select email||' '||nom from adresses"), "o'neil@x.fr d'artagnan");
}

TEST_F(GestionphoneTest, AnExistingFileIsOpenedUnchanged)
{
    sqliteCli(file(), "create table other (x integer)");
    ASSERT_EQ(store.InitCreate(folder()), 0);
    EXPECT_EQ(sqliteCli(file(), ".tables"), "other");
}

TEST_F(GestionphoneTest, ABookThatCannotBeCreatedIsReported)
{
    EXPECT_EQ(store.InitCreate(folder() + "/missing"), -1);
    EXPECT_EQ(ui.texts(RecordingUiServices::Kind::MessageBox),
              QStringList{QString::fromUtf8("Carnet d'adresse non créé de données non créée !")});
    EXPECT_EQ(store.Addentry("a@x.fr", "a", 0), -1);
}

} // namespace
