// Every control of the Preferences window, used as a person does: the page found by its tab, the control clicked
// or typed into, "OK" clicked, and what the next start reads from the preferences file (or what the window shows).
#include "prefs_world.h"

#include "shell/edit_field_select_all.h"
#include "engine/key_folder_settings.h"
#include "engine/prefs_file.h"
#include "platform/files.h"
#include "platform/testing/loopbackhttpserver.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <set>

namespace {

using Kind = RecordingUiServices::Kind;

// What the dialog is used on, and what it left behind.
struct Scene
{
    PrefsWorld &prefs;
    LoopbackHttpServer &service;
    Preferences *dialog = nullptr; // once open

    RecordingUiServices &ui() { return prefs.world.ui; }
    gestionmail &engine() { return prefs.engine; }
    // The preferences file as the next start reads it.
    PrefsFileContent file() const
    {
        return PrefsFile::parse(files::readAll(prefs.userFolder() + "/ZelmoraAPrefs.prf").value_or(QByteArray()));
    }
    QString makeFolder(const QString &relative) const
    {
        const QString path = prefs.path() + "/" + relative;
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    // A folder holding "Clefs" with a key of the year (2012) for that user.
    QString makeKeyFolder(const QString &relative, const QString &user) const
    {
        const QString folder = makeFolder(relative);
        QFile key(makeFolder(relative + "/Clefs") + "/" + user + ".112");
        EXPECT_TRUE(key.open(QIODevice::WriteOnly));
        return folder;
    }
};

// One control, found by its name: what was there before the window opened, how the person uses it, and what
// follows once "OK" is clicked.
struct ControlCase
{
    const char *name;
    std::function<void(Scene &)> prepare;
    std::function<void(QWidget &control, Scene &)> use;
    std::function<void(Scene &)> check;
    QStringList messages = {};
};

void click(QWidget &control)
{
    QTest::mouseClick(&control, Qt::LeftButton);
}

// Clicks through the tabs until the control shows, as a person looks for it.
void showPageOf(Preferences &dialog, QWidget &control)
{
    QTabBar *tabs = dialog.TabPanel1()->tabBar();
    for (int page = 0; page < tabs->count() && !control.isVisible(); ++page)
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
}

// Replaces the field's text by typing.
void typeOver(QWidget &field, const QString &text)
{
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClicks(&field, text);
}

// A text field whose typed text the file keeps in that setting.
ControlCase typed(const char *name, const QString &text, QString MailSettings::*setting)
{
    return {name, nullptr, [text](QWidget &field, Scene &) { typeOver(field, text); },
            [text, setting](Scene &s) { EXPECT_EQ(s.file().settings.*setting, text); }};
}

// A box whose click the file keeps, the other way round from how the window showed it.
ControlCase toggled(const char *name, bool MailSettings::*setting)
{
    auto shown = std::make_shared<bool>();
    return {name, nullptr,
            [shown](QWidget &box, Scene &) {
                *shown = static_cast<QCheckBox &>(box).isChecked();
                click(box);
            },
            [shown, setting](Scene &s) { EXPECT_EQ(s.file().settings.*setting, !*shown); }};
}

// A file-name scheme, chosen over the one stored.
ControlCase scheme(const char *name, int number)
{
    return {name, [number](Scene &s) { s.engine().fformatnomfichier = number == 3 ? 2 : 3; },
            [](QWidget &radio, Scene &) { click(radio); },
            [number](Scene &s) { EXPECT_EQ(s.file().settings.fformatnomfichier, number); }};
}

// A list, moved down that many items with the keyboard.
void down(QWidget &list, int items)
{
    list.setFocus();
    for (int i = 0; i < items; ++i)
        QTest::keyClick(&list, Qt::Key_Down);
}

const QByteArray kServiceReply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n"
                                 "<popaccount>jdupont</popaccount>\n<email>jdupont@exemple.fr</email>\n"
                                 "<smtp>smtp.exemple.fr</smtp>\n<pop3>pop.exemple.fr</pop3>\n<auth>ON</auth>\n"
                                 "<submit>on</submit>\n<crypt>ON</crypt>\n<adeli>751234567</adeli>\n</config>\n";

const QString kProgramFolder = QStringLiteral("programme");

} // namespace

TEST(PreferencesControls, EveryControlActsThroughTheWindow)
{
    const ControlCase cases[] = {
        {"OKButton1",
         [](Scene &s) {
             s.engine().fPrefSMTPserveur = "smtp.avant.fr";
             QFile::remove(s.prefs.userFolder() + "/ZelmoraAPrefs.prf");
         },
         [](QWidget &, Scene &) {}, [](Scene &s) { EXPECT_EQ(s.file().settings.fPrefSMTPserveur, "smtp.avant.fr"); }},
        {"TabPanel1", nullptr,
         [](QWidget &, Scene &s) {
             QTabBar *tabs = s.dialog->TabPanel1()->tabBar();
             QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(3).center());
         },
         [](Scene &s) {
             EXPECT_TRUE(s.dialog->EditFieldADELI()->isVisibleTo(s.dialog));
             EXPECT_FALSE(s.dialog->EditFieldsmtp()->isVisibleTo(s.dialog));
         }},
        typed("EditFieldsmtp", "smtp.exemple.fr", &MailSettings::fPrefSMTPserveur),
        typed("EditFieldpop3", "pop.exemple.fr", &MailSettings::fPrefPOPserveur),
        typed("EditFieldcomptepop", "jdupont", &MailSettings::fPrefPOPuser),
        typed("EditFieldpassword", "s3cret-2012", &MailSettings::fPrefPOPpassword),
        typed("EditFieldemail", "jdupont@exemple.fr", &MailSettings::fPrefemail),
        typed("EditFieldADELI", "751234567", &MailSettings::fadeli),
        toggled("CheckBoxCrypted", &MailSettings::fPrefEncryptedPassword),
        toggled("CheckBoxAuth", &MailSettings::fPrefAuthSMTP),
        toggled("CheckBoxsubmit", &MailSettings::fPrefsubmit),
        toggled("CheckBox1expeimmediate", &MailSettings::fPrefexpeimmediate),
        toggled("CheckBox1exportauto", &MailSettings::fuserexportauto),
        toggled("CheckBoxLZOOK", &MailSettings::fLZOOK),
        // Line ends of the HPRIM norm concern another system: the box is greyed and the stored value stays.
        {"CheckBoxcrhprim", [](Scene &s) { s.engine().fcrhprim = true; }, [](QWidget &box, Scene &) { click(box); },
         [](Scene &s) {
             EXPECT_FALSE(s.dialog->CheckBoxcrhprim()->isEnabled());
             EXPECT_TRUE(s.file().settings.fcrhprim);
         }},
        scheme("RadioButtonformat1", 1),
        scheme("RadioButtonformat2", 2),
        scheme("RadioButtonformat3", 3),
        scheme("RadioButtonformat4", 4),
        {"PopupMenu2", nullptr, [](QWidget &list, Scene &) { down(list, 2); },
         [](Scene &s) {
             EXPECT_EQ(s.file().settings.fCheckInterv, 15);
             EXPECT_EQ(s.engine().fCheckInterv, 15);
         }},
        {"PopupMenu1", nullptr, [](QWidget &list, Scene &) { down(list, 2); },
         [](Scene &s) {
             EXPECT_EQ(s.dialog->EditFieldExtension()->text(), "hpm");
             EXPECT_EQ(s.file().settings.fextension, "hpm");
         }},
        // A point typed in the extension goes, with a beep.
        {"EditFieldExtension", nullptr, [](QWidget &field, Scene &) { typeOver(field, ".hpr"); },
         [](Scene &s) {
             EXPECT_EQ(s.ui().count(Kind::Beep), 1);
             EXPECT_EQ(s.file().settings.fextension, "hpr");
         }},
        {"PushButton1choisir",
         [](Scene &s) { s.ui().chosenPaths = {s.makeFolder("Export HPRIM")}; },
         [](QWidget &button, Scene &) { click(button); },
         [](Scene &s) {
             EXPECT_EQ(s.dialog->StaticText11exportpath()->text(), s.prefs.path() + "/Export HPRIM");
             EXPECT_EQ(s.file().settings.fuserexportfolder, s.prefs.path() + "/Export HPRIM");
         }},
        {"PushButton2choisircheminclefs",
         [](Scene &s) { s.ui().chosenPaths = {s.makeKeyFolder("USB", "martin") + "/Clefs"}; },
         [](QWidget &button, Scene &) { click(button); },
         [](Scene &s) {
             EXPECT_EQ(s.dialog->StaticText13cheminclefs()->text(), s.prefs.path() + "/USB/");
             EXPECT_EQ(s.file().keyFolderPath, s.prefs.path() + "/USB/");
             EXPECT_EQ(s.prefs.world.keys.fdefaultKey, "martin");
         }},
        {"PushButton2",
         [](Scene &s) {
             s.makeKeyFolder(kProgramFolder, "dupont");
             s.prefs.world.keys.SetDefaultKey(s.makeKeyFolder("USB", "martin") + "/");
         },
         [](QWidget &button, Scene &) { click(button); },
         [](Scene &s) {
             const QString programFolder = s.prefs.path() + "/" + kProgramFolder + "/";
             EXPECT_EQ(s.dialog->StaticText13cheminclefs()->text(), programFolder);
             EXPECT_EQ(s.file().keyFolderPath, programFolder);
             EXPECT_EQ(s.prefs.world.keys.fdefaultKey, "dupont");
         }},
        // "Préconfigurer" fills the account from the configuration service; "OK" keeps it.
        {"PushButton1",
         [](Scene &s) {
             s.prefs.world.keys.fdefaultKey = "dupont";
             s.service.queue(kServiceReply);
         },
         [](QWidget &button, Scene &) { click(button); },
         [](Scene &s) {
             EXPECT_EQ(s.service.targets().size(), 1);
             const MailSettings stored = s.file().settings;
             EXPECT_EQ(stored.fPrefSMTPserveur, "smtp.exemple.fr");
             EXPECT_EQ(stored.fPrefPOPserveur, "pop.exemple.fr");
             EXPECT_EQ(stored.fPrefPOPuser, "jdupont");
             EXPECT_EQ(stored.fPrefemail, "jdupont@exemple.fr");
             EXPECT_TRUE(stored.fPrefAuthSMTP && stored.fPrefsubmit && stored.fPrefEncryptedPassword);
             EXPECT_EQ(stored.fadeli, "751234567");
         },
         {"Préconfiguration terminée, n'oubliez pas de renseigner votre mot de passe manuellement"}},
    };

    std::set<QString> covered;
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        covered.insert(c.name);
        PrefsWorld prefs(kProgramFolder);
        prefs.start();
        LoopbackHttpServer service;
        Scene scene{prefs, service};
        if (c.prepare)
            c.prepare(scene);
        const int boxes = prefs.world.ui.count(Kind::MessageBox);
        // The window reads the settings as it opens.
        const auto dialog = prefs.open(service.baseUrl());
        scene.dialog = dialog.get();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QWidget *control = dialog->findChild<QWidget *>(c.name);
        ASSERT_NE(control, nullptr);
        showPageOf(*dialog, *control);
        c.use(*control, scene);
        QTest::mouseClick(dialog->OKButton1(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(prefs.world.ui.texts(Kind::MessageBox).mid(boxes), c.messages);
        c.check(scene);
    }

    // No control of the window is left out of the table.
    PrefsWorld prefs;
    const auto dialog = prefs.open();
    for (QWidget *control : dialog->findChildren<QWidget *>()) {
        // The window's own controls, not the parts that make up a tab panel or a list.
        QWidget *parent = control->parentWidget();
        const bool placed = parent == dialog.get() || qobject_cast<QGroupBox *>(parent);
        const bool worked = qobject_cast<QAbstractButton *>(control) || qobject_cast<QComboBox *>(control)
                            || qobject_cast<QLineEdit *>(control) || qobject_cast<QTabWidget *>(control);
        if (placed && worked) {
            EXPECT_TRUE(covered.count(control->objectName())) << control->objectName().toStdString() << " has no row";
        }
    }
}
