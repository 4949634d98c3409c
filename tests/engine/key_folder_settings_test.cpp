/*
 * Tests KeyFolderSettings::SetDefaultKey, which chooses the user's encryption key for the clock's
 * current year from the 'Clefs' subfolder. For 2012 a key is a file named name.112, and the chosen
 * key is the name without its extension. The folder setting is stored in fKeyFolderPath: a setting
 * without '/' means the program folder given at construction, with a trailing slash. Files named
 * Master in any case and directories are skipped, and the last matching file listed is taken. A
 * message box is shown when no key is found or when the Master key is read-only.
 */
#include "engine/key_folder_settings.h"

#include "platform/testing/fakeclock.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/recordinguiservices.h"
#include "temp_dir.h"
#include "unwritable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>

namespace {

using Kind = RecordingUiServices::Kind;
namespace fs = std::filesystem;

// %1 is the key folder as stored. The year in the text matches the fixture's clock; the 2014 test
// checks only the start of its own message.
const QString kNoKey2012 = QString::fromUtf8(
    "Aucune clef de cryptage 2012 correcte n'est installée dans le dossier 'Clefs' (du dossier '%1'). "
    "Utilisez l'installeur de clefs de votre CD Zelvaron ");
const QString kReadOnly2012 = QString::fromUtf8(
    "Clefs de cryptage 2012 en 'lecture seule' dans le dossier 'Clefs' . "
    "Enlevez l'attribut lecture seule de ces clefs puis relancez zelmora ");

class KeyFolderSettingsTest : public ::testing::Test
{
protected:
    KeyFolderSettingsTest()
    {
        fs::create_directories(appDir.path());
        // Every test starts with an empty Clefs folder and adds its own key files.
        fs::create_directories(keyDir() / "Clefs");
    }

    fs::path keyDir() const { return root.path() / "keys"; }
    // The trailing '/' makes the setting a path, which is stored character for character.
    QString keyFolder() const { return QString::fromStdString(keyDir().string()) + "/"; }
    void addKey(const std::string &name) { zeltest::writeFile(keyDir() / "Clefs" / name, "key"); }

    zeltest::TempDir root;
    zeltest::TempDir appDir;
    FakeClock clock{QDateTime(QDate(2012, 3, 5), QTime(10, 0))};
    RecordingUiServices ui;
    // keys is declared after clock, ui and appDir so that they exist when it is built.
    KeyFolderSettings keys{clock, ui, QString::fromStdString(appDir.path().string())};
};

struct SearchCase
{
    const char *name;
    std::vector<std::string> files;
    QString expectedKey;
};

class KeySearch : public KeyFolderSettingsTest, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(KeySearch, ChoosesTheUserKeyOfTheYear)
{
    for (const auto &file : GetParam().files)
        addKey(file);
    keys.SetDefaultKey(keyFolder());
    EXPECT_EQ(keys.fKeyFolderPath, keyFolder());
    EXPECT_EQ(keys.fdefaultKey, GetParam().expectedKey);
    // When no key is chosen, exactly one message names the folder that was searched.
    if (GetParam().expectedKey.isEmpty())
        EXPECT_EQ(ui.texts(Kind::MessageBox), QStringList{kNoKey2012.arg(keyFolder())});
    else
        EXPECT_EQ(ui.count(Kind::MessageBox), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySearch,
    ::testing::Values(SearchCase{"ThisYearsKeyNotLastYears", {"Master.112", "cabinet1.111", "cabinet1.112"}, "cabinet1"},
                      SearchCase{"NeverTheNetworkKeyInAnyCase", {"master.112", "MASTER.112"}, ""},
                      SearchCase{"AKeyThatOnlyStartsLikeTheNetworkKey", {"Master2.112"}, "Master2"},
                      SearchCase{"TheLastListedOfTwoUserKeys", {"cabinet1.112", "cabinet2.112"}, "cabinet2"},
                      SearchCase{"FourCharactersAreNoKey", {".112"}, ""},
                      SearchCase{"OneCharacterNameIsAKey", {"a.112"}, "a"},
                      SearchCase{"LastYearsKeyOnly", {"cabinet1.111"}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KeyFolderSettingsTest, AFolderNamedLikeAKeyIsSkipped)
{
    // A directory named cabinet1.112 would sort after cabinet0.112 but is not a file, so cabinet0
    // is chosen.
    fs::create_directories(keyDir() / "Clefs" / "cabinet1.112");
    addKey("cabinet0.112");
    keys.SetDefaultKey(keyFolder());
    EXPECT_EQ(keys.fdefaultKey, "cabinet0");
}

TEST_F(KeyFolderSettingsTest, SettingsWithoutASlashMeanTheProgramsFolder)
{
    const QString programFolder = QString::fromStdString(appDir.path().string()) + "/";
    // "-", a null string and "Clefs" have no '/', so each means the program folder with "/"
    // appended.
    for (const QString &setting : {QString("-"), QString(), QString("Clefs")}) {
        keys.SetDefaultKey(setting);
        EXPECT_EQ(keys.fKeyFolderPath, programFolder) << setting.toStdString();
        EXPECT_TRUE(keys.fdefaultKey.isEmpty());
    }
    EXPECT_EQ(ui.texts(Kind::MessageBox).last(), kNoKey2012.arg(programFolder));
}

TEST_F(KeyFolderSettingsTest, APathIsKeptCharacterForCharacter)
{
    keys.SetDefaultKey("/Volumes/Keys/");
    EXPECT_EQ(keys.fKeyFolderPath, "/Volumes/Keys/");
    keys.SetDefaultKey("/Volumes/Keys");
    EXPECT_EQ(keys.fKeyFolderPath, "/Volumes/Keys");
    // The no-key message names the path exactly as it was given.
    EXPECT_EQ(ui.texts(Kind::MessageBox).last(), kNoKey2012.arg("/Volumes/Keys"));
}

TEST_F(KeyFolderSettingsTest, ReadOnlyKeysAreReportedAndStillChosen)
{
    addKey("Master.112");
    addKey("cabinet1.112");
    zeltest::Unwritable readOnly(keyDir() / "Clefs" / "Master.112");
    // The test is skipped where files cannot be made unwritable, for instance when running as
    // root.
    if (!readOnly.ok())
        GTEST_SKIP() << "this file system cannot make a file unwritable";
    // A read-only Master key is reported, yet cabinet1 is still chosen.
    keys.SetDefaultKey(keyFolder());
    EXPECT_EQ(keys.fdefaultKey, "cabinet1");
    EXPECT_EQ(ui.texts(Kind::MessageBox), QStringList{kReadOnly2012});
}

TEST_F(KeyFolderSettingsTest, AMissingNetworkKeyIsNotReadOnly)
{
    addKey("cabinet1.112");
    // Only a Master key that exists and is read-only is reported, so its absence shows nothing.
    keys.SetDefaultKey(keyFolder());
    EXPECT_EQ(keys.fdefaultKey, "cabinet1");
    EXPECT_EQ(ui.count(Kind::MessageBox), 0);
}

TEST_F(KeyFolderSettingsTest, TheYearComesFromTheClockAtEachCall)
{
    addKey("cabinet1.112");
    addKey("cabinet1.113");
    keys.SetDefaultKey(keyFolder());
    EXPECT_EQ(keys.fdefaultKey, "cabinet1");
    clock.set(QDateTime(QDate(2014, 1, 2), QTime(9, 0)));
    // In 2014 neither .112 nor .113 counts, which shows the year is read again at each call.
    keys.SetDefaultKey(keyFolder());
    EXPECT_TRUE(keys.fdefaultKey.isEmpty());
    EXPECT_TRUE(ui.texts(Kind::MessageBox).last().startsWith("Aucune clef de cryptage 2014 correcte"));
}

} // namespace
