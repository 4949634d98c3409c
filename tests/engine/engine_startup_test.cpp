/*
 * Exercises gestionmail::initcreate, the engine's start-up, against a throwaway HOME. Each test
 * builds an EngineWorld of recording doubles and hands its services to a gestionmail. It may first
 * seed the user folder with a preferences file, an index, key files or plain files that block a
 * folder. It then checks the folders, the SQLite stores, the preferences, the check timer and the
 * message boxes the doubles recorded. The fixture must set HOME before userFolder() or the engine
 * are used, because every path below resolves through files::documentsFolder() and
 * files::desktopFolder() at call time.
 */
#include "engine/gestionmail.h"

#include "engine/prefs_file.h"
#include "engine/testing/engine_doubles.h"
#include "platform/files.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "platform/typage.h"
#include "temp_dir.h"
#include "transfer/check_timer.h"
#include "transfer/pop.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Kind = RecordingUiServices::Kind;
using qtest::qpath;
using qtest::sqliteCli;

// Compared whole against the recorded message boxes when the index database cannot be made.
const QString kIndexNotCreated = QString::fromUtf8("Base de données non créée !");

// A start as the program makes it: a fresh HOME, the user folder inside its Documents folder.
class EngineStartup : public ::testing::Test
{
protected:
    // Members start in declaration order, so both TempDirs exist before oldHome is read and before
    // the body replaces HOME.
    EngineStartup() : oldHome(qgetenv("HOME"))
    {
        // The Desktop folder exists from the start so that the default export folder resolves to
        // it; programDir is where the pilot file and the fallback key folder live.
        qputenv("HOME", home.path().c_str());
        fs::create_directories(home.path() / "Desktop");
        fs::create_directories(programDir.path());
    }
    // Puts HOME back for the next test; the case loop further down changes HOME again, and this
    // restore covers that too.
    ~EngineStartup() override { qputenv("HOME", oldHome); }

    // Evaluated on each call, so it follows whichever HOME is set at that moment, including the
    // per-case homes of the export-folder test.
    QString userFolder() const { return files::documentsFolder() + "/Zelmora/Utilisateur1"; }
    fs::path userPath() const { return fs::path(userFolder().toStdString()); }
    QString prefsFile() const { return userFolder() + "/ZelmoraAPrefs.prf"; }
    // Ends with a slash because fKeyFolderPath is compared with that exact string.
    QString keyFolder() const { return qpath(home.path()) + "/keys/"; }

    // Plays the Preferences window of a first run: the user fills the account and closes the window.
    void answerPrefsWindow(EngineWorld &world, gestionmail &engine)
    {
        // Runs when the engine opens its Preferences window, and fills what a user would type.
        // With fCheckInterv at 15 the timer interval becomes 15 × 60 × 1000 = 900000 ms.
        // SaveSMTPPOPPrefs writes the file that a second start reads back. Both world and engine
        // are captured by reference, so they must outlive the initcreate call.
        world.app.onPrefDialog = [&] {
            engine.fPrefPOPserveur = "pop.example.org";
            engine.fPrefPOPuser = "jean";
            engine.fPrefPOPpassword = "s3cret";
            engine.fCheckInterv = 15;
            engine.fformatnomfichier = 3;
            world.keys.fKeyFolderPath = keyFolder();
            engine.SaveSMTPPOPPrefs();
        };
    }

    // Makes the user folder first, since nothing exists under the fresh HOME, then writes exactly
    // the bytes PrefsFile::serialize produces.
    void writePrefs(const PrefsFileContent &content)
    {
        fs::create_directories(userPath());
        zeltest::writeFile(userPath() / "ZelmoraAPrefs.prf", PrefsFile::serialize(content).toStdString());
    }

    zeltest::TempDir home;
    zeltest::TempDir programDir;
    QByteArray oldHome;
};

// With no preferences file, initcreate makes the user folder (owner-only, 0700), four numbered
// folders, an empty index and an address book, then opens the Preferences window on tab 0.
TEST_F(EngineStartup, AFirstStartMakesTheStoreAndAsksForThePreferences)
{
    EngineWorld world;
    gestionmail engine(world.services());
    answerPrefsWindow(world, engine);

    // Zero is success; the failure tests below expect -1.
    EXPECT_EQ(engine.initcreate(userFolder()), 0);

    EXPECT_EQ(world.app.prefDialogTabs, QList<int>{0});
    EXPECT_EQ(fs::status(userPath()).permissions(), fs::perms::owner_all);
    // Slot 0 is left empty so that names[n] lines up with fclasseurs[n] for n from 1 to 4.
    const QStringList names{"", "Entree", "Sortie", "Envoye", "Corbeille"};
    EXPECT_EQ(engine.fnbclasseurs, 4);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(engine.fclasseurs[n], userFolder() + "/" + names[n]);
        EXPECT_TRUE(fs::is_directory(userPath() / names[n].toStdString()));
    }
    EXPECT_EQ(sqliteCli(userFolder() + "/toc2.rdb", ".schema messages"),
              "CREATE TABLE messages (classeur varchar,dossier varchar,typemessage integer,dest varchar,thedate "
              "date,subject varchar,nbpj integer,statut integer);\n"
              "CREATE INDEX messages_dossier on messages (dossier, classeur);\n"
              "CREATE INDEX messages_classeur on messages (classeur);");
    EXPECT_EQ(sqliteCli(userFolder() + "/toc2.rdb", "select count(*) from messages"), "0");
    EXPECT_EQ(sqliteCli(userFolder() + "/adresse2.rdb", ".tables"), "adresses");
    EXPECT_TRUE(engine.fdb.isConnected());
    EXPECT_EQ(engine.fpop->frxfolder, engine.fclasseurs[1]);
    EXPECT_FALSE(engine.fpop->fReceiveInProgress);
    EXPECT_TRUE(engine.receiveRefusal().isEmpty());

    // Fixed start-up values, checked so that a change to any of them shows here.
    EXPECT_EQ(engine.fserialsend, 10000);
    EXPECT_EQ(engine.fserialnumberfilename, "zelmcnt.txt");
    EXPECT_EQ(engine.fpreffilename, "ZelmoraAPrefs.prf");
    EXPECT_EQ(engine.fnbMaxClasseur, 30);
    EXPECT_EQ(engine.fnbmaxmessagewindow, 99);
    EXPECT_EQ(engine.fnbmaxmessageWRwindow, 99);
    EXPECT_EQ(engine.fTypage->GetNbItems(), 15);
    EXPECT_EQ(engine.fboringheaders.size(), 42);
    EXPECT_EQ(engine.fDMP, 0);
    EXPECT_EQ(engine.fuserexportfolder, files::desktopFolder());
    EXPECT_TRUE(engine.fPrefexpeimmediate);
    EXPECT_TRUE(engine.fdefaultsignchecked);

    // What the window set is on disk, only the owner may read it, and the timer runs every 15 minutes.
    EXPECT_EQ(fs::status(userPath() / "ZelmoraAPrefs.prf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(engine.fchecktimer->isActive());
    EXPECT_EQ(engine.fchecktimer->interval(), 900000);
    // No key folder there: the user is told, and that is the only box.
    EXPECT_EQ(world.ui.count(Kind::MessageBox), 1);
    EXPECT_TRUE(world.ui.texts(Kind::MessageBox).first().startsWith("Aucune clef de cryptage 2012"));
}

// The first start sits in its own scope, so its engine and world are destroyed, and their files
// closed, before the second start opens the same folder.
TEST_F(EngineStartup, ASecondStartReadsWhatTheFirstWrote)
{
    {
        EngineWorld world;
        gestionmail engine(world.services());
        answerPrefsWindow(world, engine);
        engine.initcreate(userFolder());
    }
    // A key file placed in the Clefs subfolder of the key folder the first start saved: the second
    // start takes its base name, without extension, as the default key and raises no box.
    fs::create_directories(home.path() / "keys" / "Clefs");
    zeltest::writeFile(home.path() / "keys" / "Clefs" / "cabinet1.112", "key");

    EngineWorld world;
    gestionmail engine(world.services());
    EXPECT_EQ(engine.initcreate(userFolder()), 0);
    EXPECT_TRUE(world.app.prefDialogTabs.isEmpty());
    EXPECT_EQ(engine.fPrefPOPserveur, "pop.example.org");
    EXPECT_EQ(engine.fPrefPOPuser, "jean");
    EXPECT_EQ(engine.fPrefPOPpassword, "s3cret");
    EXPECT_EQ(engine.fformatnomfichier, 3);
    EXPECT_EQ(engine.fCheckInterv, 15);
    EXPECT_EQ(world.keys.fKeyFolderPath, keyFolder());
    EXPECT_EQ(world.keys.fdefaultKey, "cabinet1");
    EXPECT_EQ(world.ui.count(Kind::MessageBox), 0);
}

// start(1) makes the first tick come after one millisecond; the 60 s limit only bounds a hung run.
TEST_F(EngineStartup, TheCheckTimerAsksTheApplicationForACollectionUnlessOneIsRunning)
{
    EngineWorld world;
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    engine.fchecktimer->start(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return world.app.collections > 0; }, 60000));

    // Counted once the timer has handled them: ticks that come while a run is on.
    QSignalSpy ticks(engine.fchecktimer.get(), &QTimer::timeout);
    // The flag is set, and the counter reset, after at least one collection has been seen. Three
    // later ticks must then all be refused while a receive is marked in progress.
    engine.fpop->fReceiveInProgress = true;
    world.app.collections = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 3; }, 60000));
    EXPECT_EQ(world.app.collections, 0);
}

// The table already holds one row with dossier 'x'; start-up must neither recreate nor empty an
// existing index.
TEST_F(EngineStartup, AnExistingIndexIsKeptAsItIs)
{
    fs::create_directories(userPath());
    sqliteCli(userFolder() + "/toc2.rdb", "create table messages (classeur varchar,dossier varchar,typemessage "
                                          "integer,dest varchar,thedate date,subject varchar,nbpj integer,statut "
                                          "integer); insert into messages (dossier) values ('x');");
    EngineWorld world;
    gestionmail engine(world.services());
    EXPECT_EQ(engine.initcreate(userFolder()), 0);
    EXPECT_EQ(sqliteCli(userFolder() + "/toc2.rdb", "select dossier from messages"), "x");
}

// The status file lives in the key folder named by the preferences. A copy left by an earlier run
// is deleted at start, and writesemaphore(2) then writes "NbMessage=2" into a new one there.
TEST_F(EngineStartup, AStatusFileLeftByAnEarlierRunIsDeleted)
{
    PrefsFileContent content;
    content.keyFolderPath = keyFolder();
    writePrefs(content);
    fs::create_directories(home.path() / "keys");
    zeltest::writeFile(home.path() / "keys" / "zelmora-a.txt", "Releve en cours");

    EngineWorld world;
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_FALSE(fs::exists(home.path() / "keys" / "zelmora-a.txt"));

    engine.writesemaphore(2);
    EXPECT_EQ(zeltest::readFile(home.path() / "keys" / "zelmora-a.txt"), "NbMessage=2");
}

// The file's values override the start-up defaults; the world's clock and program folder are fixed
// so that the empty key path can be checked against programDir.
TEST_F(EngineStartup, ValuesOfTheFileReplaceTheStartUpOnes)
{
    PrefsFileContent content;
    content.settings.fPrefexpeimmediate = false;
    content.settings.fuserexportfolder = "/no/such/folder";
    content.settings.fdefaultsignchecked = false;
    writePrefs(content);

    EngineWorld world(QDateTime(QDate(2012, 3, 5), QTime(10, 0)), qpath(programDir.path()));
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_FALSE(engine.fPrefexpeimmediate);
    EXPECT_FALSE(engine.fdefaultsignchecked);
    EXPECT_EQ(engine.fuserexportfolder, "/no/such/folder"); // a folder gone since is reported by the export
    EXPECT_EQ(engine.fformatnomfichier, 1);
    EXPECT_EQ(world.keys.fKeyFolderPath, qpath(programDir.path()) + "/"); // an empty path means the program's folder
    EXPECT_FALSE(engine.fchecktimer->isActive());
}

// The first export folder: the account's desktop as its user-dirs file names it, when it exists.
TEST_F(EngineStartup, TheDefaultExportFolderIsAnExistingDesktopElseTheDocuments)
{
    // One export-folder situation per case: an optional user-dirs file naming the desktop, and an
    // optional folder made in that case's home.
    struct Case
    {
        const char *name;
        const char *userDirs; // the XDG user-dirs file, or none
        const char *folder;   // made in the home
        const char *expected; // relative to the home
    };
    const Case cases[] = {
        {"Desktop", nullptr, "Desktop", "Desktop"},
        {"NoDesktop", nullptr, nullptr, "Documents"},
        {"LocalisedDesktop", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "Bureau", "Bureau"},
        {"LocalisedDesktopMissing", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "Desktop", "Documents"},
    };
    // Saved so that the case loop's XDG_CONFIG_HOME can be undone afterwards; a null value means
    // the variable was unset.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zeltest::TempDir caseHome;
        // Each case gets its own HOME and config folder, so one case's user-dirs file or Desktop
        // cannot leak into the next.
        qputenv("HOME", caseHome.path().c_str());
        qputenv("XDG_CONFIG_HOME", (caseHome.path() / ".config").c_str());
        fs::create_directories(caseHome.path() / ".config");
        // In the LocalisedDesktopMissing case the user-dirs file names Bureau, which does not
        // exist. A plain Desktop folder does exist, but it is not used: the result falls back to
        // Documents.
        if (c.userDirs)
            zeltest::writeFile(caseHome.path() / ".config" / "user-dirs.dirs", c.userDirs);
        if (c.folder)
            fs::create_directories(caseHome.path() / c.folder);
        EngineWorld world;
        gestionmail engine(world.services());
        engine.initcreate(userFolder());
        EXPECT_EQ(engine.fuserexportfolder, qpath(caseHome.path()) + "/" + c.expected);
    }
    // unsetenv rather than setting an empty value, because an empty XDG_CONFIG_HOME is not the
    // same as an unset one.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// An empty preferences content leaves the export path empty. The engine then picks the desktop
// while it exists; once the fixture's Desktop is removed, a second start picks Documents.
TEST_F(EngineStartup, AnEmptyExportPathKeepsTheDesktopOrFallsBackToDocuments)
{
    writePrefs({});
    {
        EngineWorld world;
        gestionmail engine(world.services());
        engine.initcreate(userFolder());
        EXPECT_EQ(engine.fuserexportfolder, files::desktopFolder());
    }
    fs::remove(home.path() / "Desktop");
    EngineWorld world;
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_EQ(engine.fuserexportfolder, files::documentsFolder());
}

// Builds an older file by hand. In the serialized form each short field takes one length byte
// before its text, so two empty fields and "jean" take 1 + 1 + 1 + 4 = 7 bytes, and byte 7 is the
// fourth field's zero length. Replacing it with length 5 and "clair" puts a clear password there.
// Start-up must move that password to the Base64 field and rewrite the file with owner-only
// permissions.
TEST_F(EngineStartup, AnOlderFilesClearPasswordMovesToItsBase64Field)
{
    PrefsFileContent content;
    content.settings.fPrefPOPuser = "jean";
    QByteArray bytes = PrefsFile::serialize(content);
    const int field4 = 1 + 1 + 1 + 4; // after "", "", "jean"
    ASSERT_EQ(bytes[field4], '\0');
    bytes.replace(field4, 1, QByteArray("\x05" "clair"));
    fs::create_directories(userPath());
    zeltest::writeFile(userPath() / "ZelmoraAPrefs.prf", bytes.toStdString());

    EngineWorld world;
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_EQ(engine.fPrefPOPpassword, "clair");
    const PrefsFileContent rewritten = PrefsFile::parse(*files::readAll(prefsFile()));
    EXPECT_TRUE(rewritten.clearPassword.isEmpty());
    EXPECT_EQ(rewritten.settings.fPrefPOPpassword, "clair");
    EXPECT_EQ(fs::status(userPath() / "ZelmoraAPrefs.prf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// With the first three fields empty, byte 1 + 1 + 1 = 3 is the fourth field's length. Both
// passwords are present: the Base64 one is used, and the file stays byte for byte as written.
TEST_F(EngineStartup, ABase64PasswordWinsOverAClearOneAndNothingIsRewritten)
{
    PrefsFileContent content;
    content.settings.fPrefPOPpassword = "b64";
    QByteArray bytes = PrefsFile::serialize(content);
    bytes.replace(3, 1, QByteArray("\x05" "clair"));
    fs::create_directories(userPath());
    zeltest::writeFile(userPath() / "ZelmoraAPrefs.prf", bytes.toStdString());

    EngineWorld world;
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_EQ(engine.fPrefPOPpassword, "b64");
    EXPECT_EQ(*files::readAll(prefsFile()), bytes);
}

// While the keyring double runs, the password is stored under the user folder as its key. The
// first start's file keeps no copy of it, in any form, and a second start reads it back from the
// keyring alone.
TEST_F(EngineStartup, WithAKeyringThePasswordNeverReachesTheFile)
{
    {
        EngineWorld world;
        world.passwords.running = true;
        gestionmail engine(world.services());
        answerPrefsWindow(world, engine);
        engine.initcreate(userFolder());
        EXPECT_EQ(world.passwords.passwords.value(userFolder()), "s3cret");
        EXPECT_TRUE(PrefsFile::parse(*files::readAll(prefsFile())).settings.fPrefPOPpassword.isEmpty());
        EXPECT_FALSE(files::readAll(prefsFile())->contains("czNjcmV0")); // Base64 of the password
    }
    EngineWorld world;
    world.passwords.running = true;
    world.passwords.passwords.insert(userFolder(), "s3cret");
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_EQ(engine.fPrefPOPpassword, "s3cret");
}

// A password written before any keyring existed moves to the keyring at the next start, and the
// file's field is then emptied.
TEST_F(EngineStartup, APasswordInTheFileMovesToAKeyringThatAppeared)
{
    PrefsFileContent content;
    content.settings.fPrefPOPpassword = "s3cret";
    writePrefs(content);

    EngineWorld world;
    world.passwords.running = true;
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_EQ(engine.fPrefPOPpassword, "s3cret");
    EXPECT_EQ(world.passwords.passwords.value(userFolder()), "s3cret");
    EXPECT_TRUE(PrefsFile::parse(*files::readAll(prefsFile())).settings.fPrefPOPpassword.isEmpty());
}

// Damaged preferences go aside, each under a name of its own, and are asked for again as at a first start; what is
// answered then is written in their place.
TEST_F(EngineStartup, DamagedPreferencesAreKeptAsideAndAskedForAgain)
{
    // Empty, cut inside field 2, and bytes of no meaning.
    const QByteArray damaged[] = {QByteArray(), QByteArray("\x07" "smtp.ex\xff\xff"), QByteArray(3000, '\xee')};
    // All three runs share one user folder, so the files set aside by earlier runs are still
    // present. Each new one takes the next number, endommage-1, -2, -3, from n + 1.
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        fs::create_directories(userPath());
        zeltest::writeFile(userPath() / "ZelmoraAPrefs.prf", damaged[n].toStdString());
        EngineWorld world;
        gestionmail engine(world.services());
        answerPrefsWindow(world, engine);
        EXPECT_EQ(engine.initcreate(userFolder()), 0);
        EXPECT_EQ(world.app.prefDialogTabs, QList<int>{0});
        const QString kept = QStringLiteral("ZelmoraAPrefs-endommage-%1.prf").arg(n + 1);
        EXPECT_EQ(world.ui.texts(Kind::MessageBox).value(0),
                  QString::fromUtf8("Le fichier de préférences « ZelmoraAPrefs.prf » était endommagé et n'a pas pu "
                                    "être lu : vos réglages vont vous être demandés à nouveau. L'ancien fichier a été "
                                    "conservé sous le nom « %1 » dans le dossier « %2 ».")
                      .arg(kept, userFolder()));
        // The file set aside holds the damaged bytes unchanged.
        EXPECT_EQ(zeltest::readFile(userPath() / kept.toStdString()), damaged[n].toStdString());
        EXPECT_EQ(PrefsFile::parse(*files::readAll(prefsFile())).settings.fPrefPOPserveur, "pop.example.org");
        // Nothing read from the damaged file survives: the cut second case does not leave its
        // partial text in the SMTP server field.
        EXPECT_EQ(engine.fPrefSMTPserveur, "");
    }
}

// The file is damaged but the keyring still holds the password. The window callback only records
// fPrefPOPpassword at the moment the window opens, so the test sees what the window is offered.
TEST_F(EngineStartup, AfterDamagedPreferencesTheWindowOffersThePasswordTheKeyringKept)
{
    fs::create_directories(userPath());
    zeltest::writeFile(userPath() / "ZelmoraAPrefs.prf", "\x40 not a preferences file");
    EngineWorld world;
    world.passwords.running = true;
    world.passwords.passwords.insert(userFolder(), "s3cret");
    gestionmail engine(world.services());
    QString offered;
    world.app.onPrefDialog = [&] { offered = engine.fPrefPOPpassword; };
    engine.initcreate(userFolder());
    EXPECT_EQ(offered, "s3cret");
}

// A date to start on, and the fDMP value expected when the pilot file is present.
struct PilotCase
{
    QDate date;
    int dmp;
};

class PilotSwitch : public EngineStartup, public ::testing::WithParamInterface<PilotCase>
{
};

// The same date is run twice, with invita.txt in the program folder and without it; without the
// file, fDMP is 0 on every date.
TEST_P(PilotSwitch, IsOnOnlyOnPilotDatesWithTheFile)
{
    zeltest::writeFile(programDir.path() / "invita.txt", "");
    EngineWorld world(QDateTime(GetParam().date, QTime(12, 0)), qpath(programDir.path()));
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_EQ(engine.fDMP, GetParam().dmp);

    fs::remove(programDir.path() / "invita.txt");
    EngineWorld without(QDateTime(GetParam().date, QTime(12, 0)), qpath(programDir.path()));
    gestionmail plain(without.services());
    plain.initcreate(userFolder());
    EXPECT_EQ(plain.fDMP, 0);
}

// The cases put neighbouring days, and neighbouring years, on either side of the switch. The
// yyyyMMdd names keep each instance's test name unique.
INSTANTIATE_TEST_SUITE_P(Dates, PilotSwitch,
                         ::testing::Values(PilotCase{QDate(2007, 7, 31), 1}, PilotCase{QDate(2007, 8, 1), 0},
                                           PilotCase{QDate(2006, 10, 15), 1}, PilotCase{QDate(2005, 10, 15), 0},
                                           PilotCase{QDate(2005, 3, 1), 1}, PilotCase{QDate(2008, 1, 1), 0},
                                           PilotCase{QDate(2012, 3, 5), 0}),
                         [](const auto &info) { return info.param.date.toString("yyyyMMdd").toStdString(); });

// A plain file named Sortie blocks slot 2 only. The other folders keep their own numbers, the
// failure is reported, and receiving is still allowed.
TEST_F(EngineStartup, AFolderThatCannotBeMadeKeepsTheOthersOnTheirNumbers)
{
    fs::create_directories(userPath());
    zeltest::writeFile(userPath() / "Sortie", "not a folder");
    EngineWorld world;
    gestionmail engine(world.services());
    EXPECT_EQ(engine.initcreate(userFolder()), 0);

    EXPECT_EQ(engine.fclasseurs[1], userFolder() + "/Entree");
    EXPECT_TRUE(engine.fclasseurs[2].isEmpty());
    EXPECT_EQ(engine.fclasseurs[3], userFolder() + "/Envoye");
    EXPECT_EQ(engine.fclasseurs[4], userFolder() + "/Corbeille");
    EXPECT_TRUE(world.ui.texts(Kind::MessageBox)
                    .contains(QString::fromUtf8("Le dossier de messages « Sortie » n'a pas pu être créé dans « %1 ». "
                                                "Aucun message ne sera rangé dans ce dossier.")
                                  .arg(userFolder())));
    EXPECT_TRUE(engine.receiveRefusal().isEmpty());
    // With its folder missing, no new-message folder is returned, rather than a path in one of the
    // other slots.
    EXPECT_TRUE(engine.createemptynewmessagefolder().isEmpty()); // no draft lands anywhere else
}

// An Entree file blocks the inbox. The POP receiver gets no folder, and a refusal naming Entree is
// returned to anyone who asks to collect.
TEST_F(EngineStartup, WithoutAnInboxNothingIsCollected)
{
    fs::create_directories(userPath());
    zeltest::writeFile(userPath() / "Entree", "");
    EngineWorld world;
    gestionmail engine(world.services());
    engine.initcreate(userFolder());
    EXPECT_TRUE(engine.fpop->frxfolder.isEmpty());
    EXPECT_EQ(engine.fclasseurs[2], userFolder() + "/Sortie"); // not moved up into the inbox's number
    EXPECT_TRUE(engine.receiveRefusal().startsWith(QString::fromUtf8("Relève impossible : le dossier de réception « Entree »")));
}

// A folder sitting at the index path makes the database impossible to create. initcreate returns
// -1, the database stays disconnected, and collection is refused.
TEST_F(EngineStartup, WithoutAnIndexNothingIsCollected)
{
    fs::create_directories(userPath() / "toc2.rdb"); // a folder where the index should be
    EngineWorld world;
    gestionmail engine(world.services());
    EXPECT_EQ(engine.initcreate(userFolder()), -1);
    EXPECT_TRUE(world.ui.texts(Kind::MessageBox).contains(kIndexNotCreated));
    EXPECT_FALSE(engine.fdb.isConnected());
    EXPECT_TRUE(engine.receiveRefusal().startsWith(QString::fromUtf8("Relève impossible : la base de données")));
}

// A file named Documents makes the user folder impossible to create. Two boxes are raised, no
// preferences window opens, all four slots stay empty, and nothing is left on disk under that
// path.
TEST_F(EngineStartup, AUserFolderThatCannotBeMadeIsSaidOnceAndNothingIsStored)
{
    zeltest::writeFile(home.path() / "Documents", "a file where the folder should be");
    EngineWorld world;
    gestionmail engine(world.services());
    EXPECT_EQ(engine.initcreate(userFolder()), -1);

    const QStringList boxes = world.ui.texts(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 2); // this, and the missing key of the year
    EXPECT_EQ(boxes.first(), QString::fromUtf8("Le dossier utilisateur « %1 » n'a pas pu être créé. Aucun message ne "
                                               "peut être reçu ni enregistré.")
                                 .arg(userFolder()));
    EXPECT_TRUE(world.app.prefDialogTabs.isEmpty());
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(engine.fclasseurs[n].isEmpty());
    EXPECT_FALSE(engine.receiveRefusal().isEmpty());
    EXPECT_FALSE(fs::exists(userPath()));
}

} // namespace
