/*
 * Tests the preferences dialog against a PrefsWorld. Each case sets the engine's settings or the
 * key folder settings, opens a dialog, drives its controls or calls its action methods directly,
 * and then checks both the widgets and the engine. Folder choosers take their answers from the
 * recording UI services' chosenPaths, where an empty string stands for a cancelled choice, and
 * message boxes and beeps are counted there. Cases that need the user folder and the preferences
 * file call prefs.start() before opening the dialog.
 */
#include "prefs_world.h"

#include "shell/edit_field_select_all.h"
#include "engine/key_folder_settings.h"
#include "transfer/check_timer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

namespace {

using Kind = RecordingUiServices::Kind;

// Each test gets a fresh PrefsWorld, so the home folder, the fixed clock, the recorded UI calls
// and the engine never carry over between tests.
class PreferencesSettings : public testing::Test
{
protected:
    RecordingUiServices &ui() { return prefs.world.ui; }
    KeyFolderSettings &keys() { return prefs.world.keys; }
    gestionmail &engine() { return prefs.engine; }

    // Creates every missing parent. A failed mkpath is recorded as a test failure, but the path is
    // still returned so the test can go on.
    QString makeFolder(const QString &relative)
    {
        const QString path = prefs.path() + "/" + relative;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // A key folder holding "Clefs" with the user's key of the test's year (2012) and the network key.
    QString makeKeyFolder(const QString &relative, const QString &user = "dupont")
    {
        const QString folder = makeFolder(relative);
        const QString clefs = makeFolder(relative + "/Clefs");
        // The files are created empty; the key tests below show that this is enough for the user
        // name to become the default key.
        for (const QString &name : {user + ".112", QStringLiteral("Master.112")}) {
            QFile file(clefs + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return folder;
    }

    PrefsWorld prefs;
};

// Every control must show its stored value as is, with the spaces around the SMTP server kept.
TEST_F(PreferencesSettings, ShowsTheSettingsWhenItOpens)
{
    engine().fPrefSMTPserveur = " smtp.example ";
    engine().fPrefPOPserveur = "pop.example";
    engine().fPrefPOPuser = "jdupont";
    engine().fPrefPOPpassword = "p@ss word";
    engine().fPrefemail = "j@example.org";
    engine().fPrefEncryptedPassword = true;
    engine().fPrefsubmit = true;
    engine().fPrefexpeimmediate = true;
    engine().fuserexportfolder = makeFolder("export");
    engine().fuserexportauto = true;
    engine().fcrhprim = true;
    engine().fLZOOK = true;
    engine().fextension = "lab";
    engine().fadeli = "751234567";
    keys().fKeyFolderPath = "/media/usb/Zelvaron/";

    const auto dialog = prefs.open();
    EXPECT_EQ(dialog->EditFieldsmtp()->text(), " smtp.example ");
    EXPECT_EQ(dialog->EditFieldpop3()->text(), "pop.example");
    EXPECT_EQ(dialog->EditFieldcomptepop()->text(), "jdupont");
    EXPECT_EQ(dialog->EditFieldpassword()->text(), "p@ss word");
    EXPECT_EQ(dialog->EditFieldemail()->text(), "j@example.org");
    EXPECT_TRUE(dialog->CheckBoxCrypted()->isChecked());
    // fPrefAuthSMTP is left at its default here, so its box stays unchecked.
    EXPECT_FALSE(dialog->CheckBoxAuth()->isChecked());
    EXPECT_TRUE(dialog->CheckBoxsubmit()->isChecked());
    EXPECT_TRUE(dialog->CheckBox1expeimmediate()->isChecked());
    EXPECT_EQ(dialog->StaticText11exportpath()->text(), prefs.path() + "/export");
    EXPECT_TRUE(dialog->CheckBox1exportauto()->isChecked());
    EXPECT_TRUE(dialog->CheckBoxcrhprim()->isChecked());
    // With automatic export on, the HPRIM report box shows the stored value but cannot be changed.
    EXPECT_FALSE(dialog->CheckBoxcrhprim()->isEnabled());
    EXPECT_EQ(dialog->StaticText13cheminclefs()->text(), "/media/usb/Zelvaron/");
    EXPECT_TRUE(dialog->CheckBoxLZOOK()->isChecked());
    EXPECT_EQ(dialog->EditFieldExtension()->text(), "lab");
    EXPECT_EQ(dialog->PopupMenu1()->currentIndex(), 0) << "the list does not follow the field";
    EXPECT_EQ(dialog->EditFieldADELI()->text(), "751234567");
    // Opening with these values must not beep.
    EXPECT_EQ(ui().count(Kind::Beep), 0);
}

// The check interval and the export name scheme as shown, and what "OK" stores back: values the dialog
// does not offer become its first choice.
TEST_F(PreferencesSettings, IntervalsAndSchemesRoundTrip)
{
    // stored is the engine value before opening, shown is the PopupMenu2 text and kept is the
    // engine value after OK. For example, 7 is not on offer, so it shows "Manuellement" and comes
    // back as 0.
    const struct
    {
        qint32 stored;
        QString shown;
        qint32 kept;
    } intervals[] = {{0, "Manuellement", 0},           {5, "toutes les 5 minutes", 5},
                     {15, "toutes les 15 minutes", 15}, {30, "toutes les 30 minutes", 30},
                     {60, "toutes les heures", 60},     {7, "Manuellement", 0},
                     {-1, "Manuellement", 0}};
    for (const auto &c : intervals) {
        engine().fCheckInterv = c.stored;
        const auto dialog = prefs.open();
        EXPECT_EQ(dialog->PopupMenu2()->currentText(), c.shown) << c.stored;
        // Calling the OK action directly writes the controls back into the engine without the
        // dialog ever being shown.
        dialog->OKButton1_Action();
        EXPECT_EQ(engine().fCheckInterv, c.kept) << c.stored;
    }
    const struct
    {
        qint32 stored;
        int shown;
    } schemes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 1}, {5, 1}, {-2, 1}};
    for (const auto &c : schemes) {
        engine().fformatnomfichier = c.stored;
        const auto dialog = prefs.open();
        const QRadioButton *radios[] = {dialog->RadioButtonformat1(), dialog->RadioButtonformat2(),
                                        dialog->RadioButtonformat3(), dialog->RadioButtonformat4()};
        // Exactly one radio may be checked: the one whose number is shown.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(radios[i]->isChecked(), i + 1 == c.shown) << c.stored << " radio " << i + 1;
        dialog->OKButton1_Action();
        EXPECT_EQ(engine().fformatnomfichier, c.shown) << c.stored;
    }
}

// Every control edited, "OK", and the settings are in the engine, in the preferences file and, read back by a
// new start, in the next dialog.
TEST_F(PreferencesSettings, OkStoresEverySettingAndClosingSavesThem)
{
    // start() loads the engine from the user folder first, so that closing the dialog has a
    // preferences file and a timer to update.
    prefs.start();
    engine().fcrhprim = true;
    const auto dialog = prefs.open();
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->EditFieldsmtp()->setText(" smtp.example.org ");
    dialog->EditFieldpop3()->setText("pop.example.org");
    dialog->EditFieldcomptepop()->setText("jean");
    dialog->EditFieldpassword()->setText("s3cret é");
    dialog->EditFieldemail()->setText("jean@example.org");
    dialog->CheckBoxCrypted()->setChecked(true);
    dialog->CheckBoxAuth()->setChecked(true);
    dialog->CheckBoxsubmit()->setChecked(true);
    dialog->CheckBox1expeimmediate()->setChecked(false);
    // Index 2 is the entry that the expected fCheckInterv of 15 below relies on.
    dialog->PopupMenu2()->setCurrentIndex(2);
    dialog->CheckBox1exportauto()->setChecked(true);
    dialog->RadioButtonformat4()->setChecked(true);
    // This extension list choice is expected to put "hpm" into fextension.
    dialog->PopupMenu1()->setCurrentIndex(2);
    dialog->CheckBoxLZOOK()->setChecked(true);
    dialog->EditFieldADELI()->setText("751234567");
    dialog->show();
    QTest::keyClick(dialog->EditFieldADELI(), Qt::Key_Return); // Return presses "OK"

    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Starts from a copy of the engine so that fields this test does not edit, such as the export
    // folder, keep their current values, and then overrides what the controls set.
    const MailSettings expected = [&] {
        MailSettings s = engine();
        s.fPrefSMTPserveur = " smtp.example.org ";
        s.fPrefPOPserveur = "pop.example.org";
        s.fPrefPOPuser = "jean";
        s.fPrefPOPpassword = "s3cret é";
        s.fPrefemail = "jean@example.org";
        s.fPrefEncryptedPassword = s.fPrefAuthSMTP = s.fPrefsubmit = true;
        s.fPrefexpeimmediate = false;
        s.fCheckInterv = 15;
        s.fuserexportauto = true;
        s.fformatnomfichier = 4;
        s.fextension = "hpm";
        s.fcrhprim = true; // passed through
        s.fLZOOK = true;
        s.fadeli = "751234567";
        return s;
    }();
    // Compares only the settings the dialog shows. The engine's timer and file name are left out.
    const auto same = [](const MailSettings &a, const MailSettings &b) {
        return a.fPrefSMTPserveur == b.fPrefSMTPserveur && a.fPrefPOPserveur == b.fPrefPOPserveur
               && a.fPrefPOPuser == b.fPrefPOPuser && a.fPrefPOPpassword == b.fPrefPOPpassword
               && a.fPrefemail == b.fPrefemail && a.fPrefEncryptedPassword == b.fPrefEncryptedPassword
               && a.fPrefAuthSMTP == b.fPrefAuthSMTP && a.fPrefsubmit == b.fPrefsubmit
               && a.fPrefexpeimmediate == b.fPrefexpeimmediate && a.fCheckInterv == b.fCheckInterv
               && a.fuserexportfolder == b.fuserexportfolder && a.fuserexportauto == b.fuserexportauto
               && a.fformatnomfichier == b.fformatnomfichier && a.fextension == b.fextension
               && a.fcrhprim == b.fcrhprim && a.fLZOOK == b.fLZOOK && a.fadeli == b.fadeli;
    };
    EXPECT_TRUE(same(engine(), expected));
    // Closing saved the file and put the new interval in force.
    EXPECT_TRUE(QFile::exists(prefs.userFolder() + "/ZelmoraAPrefs.prf"));
    ASSERT_TRUE(engine().fchecktimer);
    EXPECT_TRUE(engine().fchecktimer->isActive());
    // 15 minutes in milliseconds: 15 * 60 * 1000 = 900000.
    EXPECT_EQ(engine().fchecktimer->interval(), 15 * 60 * 1000);
    EXPECT_EQ(ui().count(Kind::MessageBox), 1) << "only the missing key of the start";

    // A separate world and engine read the saved file from the same user folder, as the next start
    // of the program would.
    EngineWorld again;
    gestionmail restarted(again.services());
    restarted.initcreate(prefs.userFolder());
    // Unlike a first run, this start finds the file and asks for no preferences dialog.
    EXPECT_TRUE(again.app.prefDialogTabs.isEmpty());
    EXPECT_TRUE(same(restarted, expected));
    const auto reopened = std::make_unique<Preferences>(
        PreferencesServices{restarted, again.keys, again.ui, {QUrl("http://127.0.0.1:9"), "1.0", 300}});
    // The same controls, but for the extension list, which always opens on its empty item.
    const auto withoutList = [](QStringList values) {
        values.removeIf([](const QString &v) { return v.startsWith("PopupMenu1="); });
        return values;
    };
    // Control values are matched by object name, so a setting lost in the file shows up here as a
    // differing entry.
    EXPECT_EQ(withoutList(controlValues(*reopened)), withoutList(controlValues(*dialog)));
}

// The save fails, but the OK action must still report the failure and keep the new values in the
// running engine.
TEST_F(PreferencesSettings, AFileThatCannotBeWrittenIsReported)
{
    prefs.start();
    // A folder in the file's place: no write of the file can succeed, whoever runs the test.
    QFile::remove(prefs.userFolder() + "/ZelmoraAPrefs.prf");
    ASSERT_TRUE(QDir().mkpath(prefs.userFolder() + "/ZelmoraAPrefs.prf"));
    const auto dialog = prefs.open();
    // Index 4 is the entry checked below as 60 minutes, which is 3600000 ms on the timer.
    dialog->PopupMenu2()->setCurrentIndex(4);
    const int before = ui().count(Kind::MessageBox);
    dialog->OKButton1_Action();
    ASSERT_EQ(ui().count(Kind::MessageBox), before + 1);
    // Only the start of the message is compared.
    EXPECT_TRUE(ui().texts(Kind::MessageBox).last().startsWith("Les préférences n'ont pas pu être enregistrées"));
    // In force all the same until the program quits.
    EXPECT_EQ(engine().fCheckInterv, 60);
    EXPECT_EQ(engine().fchecktimer->interval(), 60 * 60 * 1000);
}

// onPrefDialog runs when start() asks for the dialog. The callback plays the user: it opens the
// dialog, records every control and confirms.
TEST_F(PreferencesSettings, FirstRunShowsTheStartUpValues)
{
    QStringList shown;
    prefs.world.app.onPrefDialog = [&] {
        const auto dialog = prefs.open();
        shown = controlValues(*dialog);
        EXPECT_EQ(dialog->TabPanel1()->currentIndex(), 0);
        dialog->OKButton1_Action();
    };
    prefs.start();
    // start() asked exactly once, for tab 0.
    EXPECT_EQ(prefs.world.app.prefDialogTabs, QList<int>{0});
    // First-run defaults: the export folder is the Desktop that TestHome creates, the extension is
    // "txt", and no key folder is chosen.
    for (const QString &value :
         {"StaticText11exportpath=" + prefs.path() + "/Desktop", QString("EditFieldExtension=txt"),
          QString("CheckBox1expeimmediate=on"), QString("PopupMenu2=Manuellement"), QString("RadioButtonformat1=on"),
          QString("StaticText13cheminclefs=Aucun dossier choisi"), QString("CheckBoxAuth=off"), QString("CheckBoxLZOOK=off"),
          QString("CheckBoxcrhprim=off"), QString("EditFieldsmtp="), QString("EditFieldADELI=")})
        EXPECT_TRUE(shown.contains(value)) << value.toStdString() << "\n" << shown.join("\n").toStdString();
    // Confirming the first-run dialog leaves a preferences file behind.
    EXPECT_TRUE(QFile::exists(prefs.userFolder() + "/ZelmoraAPrefs.prf"));
}

// Choosing an export folder writes it into the engine at once, without OK, while other controls
// keep their unconfirmed state.
TEST_F(PreferencesSettings, ExportFolderAppliesAtOnceAndKeepsUnconfirmedEdits)
{
    engine().fuserexportfolder = makeFolder("old");
    const auto dialog = prefs.open();
    dialog->CheckBox1exportauto()->setChecked(true); // not confirmed yet

    // An empty chosen path plays a cancelled chooser; the old folder must stay.
    ui().chosenPaths = {QString()};
    dialog->PushButton1choisir_Action(); // cancelled
    EXPECT_EQ(engine().fuserexportfolder, prefs.path() + "/old");

    const QString chosen = makeFolder("Export \\ HPRIM");
    ui().chosenPaths = {chosen};
    dialog->PushButton1choisir_Action();
    EXPECT_EQ(engine().fuserexportfolder, chosen);
    EXPECT_EQ(dialog->StaticText11exportpath()->text(), chosen);
    EXPECT_TRUE(dialog->CheckBox1exportauto()->isChecked());
    // The HPRIM box stays disabled because automatic export is still checked in the dialog.
    EXPECT_FALSE(dialog->CheckBoxcrhprim()->isEnabled());
    // The engine's automatic export value is only written by the OK action, not by the folder
    // choice.
    EXPECT_FALSE(engine().fuserexportauto) << "the box waits for OK";
}

TEST_F(PreferencesSettings, KeyFolderAppliesAtOnceAndKeepsUnconfirmedEdits)
{
    engine().fformatnomfichier = 1;
    engine().fextension = "txt";
    const auto dialog = prefs.open();
    dialog->RadioButtonformat3()->setChecked(true);
    dialog->EditFieldExtension()->setText("hpr");
    dialog->CheckBoxLZOOK()->setChecked(true);

    // "Clefs" itself, in any case, stands for the folder that holds it; a backslash in a name is kept.
    const QString folder = makeKeyFolder("USB \\ clé");
    // Choosing "Clefs" itself stores its parent, with a trailing slash added.
    ui().chosenPaths = {folder + "/Clefs"};
    dialog->PushButton2choisircheminclefs_Action();
    EXPECT_EQ(keys().fKeyFolderPath, folder + "/");
    // The default key comes from the key file's name, without its suffix.
    EXPECT_EQ(keys().fdefaultKey, "dupont");
    EXPECT_EQ(dialog->StaticText13cheminclefs()->text(), folder + "/");
    EXPECT_EQ(ui().count(Kind::MessageBox), 0);
    // The unconfirmed format, extension and LZOOK choices survive the key folder change.
    EXPECT_TRUE(dialog->RadioButtonformat3()->isChecked());
    EXPECT_EQ(dialog->EditFieldExtension()->text(), "hpr");
    EXPECT_TRUE(dialog->CheckBoxLZOOK()->isChecked());

    const QString other = makeKeyFolder("autre", "martin");
    ui().chosenPaths = {other};
    dialog->PushButton2choisircheminclefs_Action();
    EXPECT_EQ(keys().fKeyFolderPath, other + "/");
    EXPECT_EQ(keys().fdefaultKey, "martin");

    ui().chosenPaths = {QString()};
    dialog->PushButton2choisircheminclefs_Action(); // cancelled
    EXPECT_EQ(keys().fKeyFolderPath, other + "/");

    // A folder without a key of the year is stored all the same; the missing key is reported.
    const QString empty = makeFolder("vide");
    // The chosen path already ends with a slash, and the stored path must not get a second one.
    ui().chosenPaths = {empty + "/"};
    dialog->PushButton2choisircheminclefs_Action();
    EXPECT_EQ(keys().fKeyFolderPath, empty + "/");
    EXPECT_EQ(keys().fdefaultKey, "");
    // This is the only message box of the test, so the earlier folders produced none.
    EXPECT_EQ(ui().count(Kind::MessageBox), 1);
}

// The preferences file keeps a path in 255 bytes of Mac OS Roman: a folder whose path would come back cut or
// changed at the next start is refused, and the folder in use stays.
TEST_F(PreferencesSettings, AFolderWhosePathTheFileCannotKeepIsRefused)
{
    // The buttons are clicked on the shown dialog rather than by calling the actions, so the path
    // through the buttons' connections is tested.
    prefs.start();
    const QString exportFolder = makeFolder("export");
    engine().fuserexportfolder = exportFolder;
    const QString keyFolder = makeKeyFolder("cles") + "/";
    keys().SetDefaultKey(keyFolder);
    const auto dialog = prefs.open();
    dialog->show();
    QPushButton *chooseExport = dialog->findChild<QPushButton *>("PushButton1choisir");
    QPushButton *chooseKeys = dialog->findChild<QPushButton *>("PushButton2choisircheminclefs");
    ASSERT_TRUE(chooseExport && chooseKeys);

    // Made of folders of 50 characters, so that every name is short and only the whole path is long.
    const auto deepFolder = [this](const QString &leaf, int bytes) {
        QString relative;
        while (prefs.path().size() + 1 + relative.size() + 51 < bytes)
            relative += QString(50, u'd') + "/";
        relative += QString(bytes - prefs.path().size() - 1 - relative.size(), u'x');
        return makeFolder(relative.replace(relative.size() - leaf.size(), leaf.size(), leaf));
    };
    const QString longest = deepFolder("fin", 255);
    // The characters are ASCII, so the UTF-8 size equals the character count.
    ASSERT_EQ(longest.toUtf8().size(), 255);
    const QString kPathNotKept = "Le chemin de ce dossier ne peut pas être enregistré dans les préférences : il "
                                 "dépasse 255 caractères ou contient des caractères non pris en charge. Choisissez "
                                 "un dossier dont le chemin est plus court.";
    const struct
    {
        const char *name;
        QString folder;
    } refused[] = {{"256 bytes", deepFolder("fin", 256)}, {"not Mac OS Roman", makeFolder("Дело")}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const int before = ui().count(Kind::MessageBox);
        ui().chosenPaths = {c.folder};
        // Both choosers get the same refused folder, and each must give the same message while
        // leaving its folder and label as they were.
        QTest::mouseClick(chooseExport, Qt::LeftButton);
        ui().chosenPaths = {c.folder};
        QTest::mouseClick(chooseKeys, Qt::LeftButton);
        EXPECT_EQ(ui().texts(Kind::MessageBox).mid(before), QStringList(2, kPathNotKept));
        EXPECT_EQ(engine().fuserexportfolder, exportFolder);
        EXPECT_EQ(dialog->StaticText11exportpath()->text(), exportFolder);
        EXPECT_EQ(keys().fKeyFolderPath, keyFolder);
        EXPECT_EQ(dialog->StaticText13cheminclefs()->text(), keyFolder);
    }

    // A path of 255 bytes fits, and the next start finds the same folder.
    const int before = ui().count(Kind::MessageBox);
    ui().chosenPaths = {longest};
    QTest::mouseClick(chooseExport, Qt::LeftButton);
    EXPECT_EQ(ui().count(Kind::MessageBox), before);
    EXPECT_EQ(engine().fuserexportfolder, longest);
    // The save and a fresh engine reading the same file name show that the 255-byte path comes
    // back whole.
    engine().SaveSMTPPOPPrefs();
    gestionmail next(prefs.world.services());
    next.fpreffilename = engine().fpreffilename;
    next.LoadSMTPPOPPrefs(prefs.userFolder());
    EXPECT_EQ(next.fuserexportfolder, longest);
}

TEST_F(PreferencesSettings, DefaultKeyFolderIsTheProgramsFolder)
{
    prefs.world.applicationFolder = makeKeyFolder("programme");
    // Built with the program folder, unlike the world's own keys, so that the default key folder
    // is this folder.
    KeyFolderSettings keys(prefs.world.clock, prefs.world.ui, prefs.world.applicationFolder);
    const auto dialog = std::make_unique<Preferences>(
        PreferencesServices{prefs.engine, keys, prefs.world.ui, {QUrl("http://127.0.0.1:9"), "1.0", 300}});
    // This action resets the key folder to the program folder, adds the trailing slash and picks
    // up the user's key there.
    dialog->PushButton2_Action();
    EXPECT_EQ(keys.fKeyFolderPath, prefs.path() + "/programme/");
    EXPECT_EQ(dialog->StaticText13cheminclefs()->text(), prefs.path() + "/programme/");
    EXPECT_EQ(keys.fdefaultKey, "dupont");
}

} // namespace
