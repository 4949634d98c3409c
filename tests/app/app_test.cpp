/*
 * End-to-end tests of the application object through the AppTest fixture. They cover start-up with
 * and without preferences, folder permissions, menu bindings, status line and busy wheel, and web
 * pages with their fallback message. They also cover quitting by each road, with draft clean-up
 * and the unsent-text question, the About window, engine windows, mail collection and sending,
 * start-up failures, and French text in Qt's file dialogs. Most tests call start(), drive the
 * program through MenuBar1::shared().dispatch or real clicks, and read results from the recording
 * UI services. Dialogs are answered through whenDialogShows, set up before the call that opens
 * them.
 */
#include "app_fixture.h"
#include "artifacts.h"
#include "temp_dir.h"

#include "app/about_window.h"
#include "app/file_types.h"
#include "app/product_info.h"
#include "shell/edit_field_select_all.h"
#include "shell/menu_bar.h"
#include "shell/qt_ui_services.h"
#include "shell/unsent_text.h"
#include "app/window1.h"
#include "engine/gestionmail.h"
#include "engine/key_folder_settings.h"
#include "prefs/preferences.h"
#include "composer/body_area.h"
#include "composer/message_window_wr.h"
#include "transfer/pop.h"
#include "windows/classeur_window.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using Kind = RecordingUiServices::Kind;

namespace {

// The menu items the application itself must handle after launch. The first-start test checks that
// each shared menu item is bound to the app exactly when its name is in this list.
const QStringList kApplicationItems = {
    "preferences", "AppleAproposdZelmora…", "ClasseursEntrée", "ClasseursSortie",
    "ClasseursEnvoyés", "ClasseursCorbeille", "CheckMail", "SendMail",
    "AideManuel", "NouveauMessage", "FichierFormatdImpression", "lastversion"};

bool wheelVisible()
{
    // The main window's ChasingArrows1 widget is the busy wheel; its visibility is how these tests
    // read whether the program shows itself busy.
    return Window1::existing()->findChild<QWidget *>("ChasingArrows1")->isVisible();
}

void touch(const QString &path, const QByteArray &bytes = {})
{
    QFile file(path);
    // An ASSERT in a void helper returns only from the helper: the test is marked failed but the
    // caller goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A composer with a typed text that was not sent.
struct ComposerWithText : QWidget, UnsentText
{
    // A fixed non-empty text stands for a letter being typed, so quitting is expected to ask while
    // this widget is shown.
    QString unsentText() const override { return QStringLiteral("Cher confrère,"); }
};

// Presses "OK" in the Preferences window; the page it showed, or -1 when the dialog was another one.
int confirmPreferences(QDialog *dialog)
{
    auto *prefs = qobject_cast<Preferences *>(dialog);
    // Any other dialog is still accepted so its modal loop ends and the test does not hang.
    if (!prefs) {
        dialog->accept();
        return -1;
    }
    // The page is read before OK is clicked, because OK closes the dialog.
    const int page = prefs->TabPanel1()->currentIndex();
    prefs->OKButton1()->click();
    return page;
}

} // namespace

TEST_F(AppTest, FirstStartCreatesTheUserFolderAndStartsTheEngine)
{
    // Launch alone shows the main window and loads file types and menus. The engine and the user
    // folder wait for Event_Open, so the wheel still turns and no program folder exists under
    // Documents yet.
    ASSERT_TRUE(app.launch(ZEL_PLUGIN_PATH));
    EXPECT_TRUE(Window1::existing()->isVisible());
    EXPECT_TRUE(wheelVisible()) << "busy until the engine has started";
    ASSERT_NE(FileTypes::pText(), nullptr);
    EXPECT_EQ(FileTypes::pText()->macType, "TEXT");
    for (const QString &name : MenuBar1::shared().itemNames())
        EXPECT_EQ(MenuBar1::shared().isBound(&app, name), kApplicationItems.contains(name)) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home() + "/Documents/Zelmora"));

    // Without a preferences file, the Preferences window comes first, on its first page.
    int prefsPage = -1;
    // Set before Event_Open, since the Preferences dialog runs modally inside that call.
    whenDialogShows([&](QDialog *dialog) { prefsPage = confirmPreferences(dialog); });
    ASSERT_TRUE(app.Event_Open());
    EXPECT_EQ(prefsPage, 0);
    EXPECT_TRUE(QFileInfo::exists(userFolder() + "/ZelmoraAPrefs.prf"));
    EXPECT_FALSE(wheelVisible());

    const QFileInfo folder(userFolder());
    EXPECT_TRUE(folder.isDir());
    // Group and others must have no read bit on the user folder, while the owner keeps read, write
    // and execute on it and on its parent.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0) << "private";
    const auto ownerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    EXPECT_EQ(QFileInfo(home() + "/Documents/Zelmora").permissions() & ownerAll, ownerAll);
    EXPECT_EQ(folder.permissions() & ownerAll, ownerAll);
    ASSERT_NE(app.fgestion, nullptr);
    EXPECT_EQ(app.fuserfolder, folder.filePath());
    EXPECT_EQ(app.fgestion->fuserfolder, folder.filePath());
    // The four mail folders and toc2.rdb must exist once the engine has started.
    for (const char *name : {"Entree", "Sortie", "Envoye", "Corbeille", "toc2.rdb"})
        EXPECT_TRUE(QFileInfo::exists(userFolder() + "/" + name)) << name;
}

TEST_F(AppTest, PreferencesCommandEditsAndSavesTheSettings)
{
    start();
    // Removing the file that start() wrote shows that confirming the dialog writes it again.
    QFile::remove(userFolder() + "/ZelmoraAPrefs.prf");
    int page = -1;
    whenDialogShows([&](QDialog *dialog) {
        if (auto *prefs = qobject_cast<Preferences *>(dialog))
            prefs->EditFieldsmtp()->setText("smtp.exemple.fr");
        page = confirmPreferences(dialog);
    });
    EXPECT_TRUE(MenuBar1::shared().dispatch("preferences"));
    EXPECT_EQ(page, 0);
    EXPECT_EQ(app.fgestion->fPrefSMTPserveur, "smtp.exemple.fr");
    EXPECT_TRUE(QFileInfo::exists(userFolder() + "/ZelmoraAPrefs.prf"));
}

TEST_F(AppTest, StatusLineAndBusyWheelFollowTheApplication)
{
    start();
    auto status = Window1::existing()->findChild<QLabel *>("status");
    // Text and wheel are set separately; an empty text must leave the status label empty.
    app.statusmessage("Envoi des messages en attente");
    app.statusball(true);
    EXPECT_EQ(status->text(), "Envoi des messages en attente");
    EXPECT_TRUE(wheelVisible());
    app.statusmessage("");
    app.statusball(false);
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_FALSE(wheelVisible());
}

TEST_F(AppTest, ActivateMySelfBringsTheMainWindowToTheFront)
{
    start();
    QWidget other;
    other.show();
    // Another window is made active first, so ActivateMySelf has to raise the main window, not
    // just find it in front.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    app.ActivateMySelf();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window1::existing()));
}

TEST_F(AppTest, WebPagesOpenOnTheProductServer)
{
    start();
    MenuBar1::shared().dispatch("AideManuel");
    MenuBar1::shared().dispatch("lastversion");
    EXPECT_EQ(ui.texts(Kind::OpenUrl),
              QStringList({ProductInfo::manualUrl(ProductInfo::shortVersion()).toString(),
                           "http://" + ProductInfo::webHost() + "/page5/zelmora-a.html"}));
    // The manual's address carries the program's short version.
    EXPECT_TRUE(ui.texts(Kind::OpenUrl).first().endsWith("/page5/files/zelmora-a/doc/index.php?version="
                                                         + ProductInfo::shortVersion() + "&mac=1"));
}

TEST_F(AppTest, WithoutABrowserTheWebPagesSayWhereToGo)
{
    start();
    ui.openUrlSucceeds = false;
    // Boxes recorded during start-up are skipped, so only those from the two items are checked.
    const int boxesBefore = ui.count(Kind::MessageBox);
    MenuBar1::shared().item("AideManuel")->trigger();
    MenuBar1::shared().item("lastversion")->trigger();
    const QStringList boxes = ui.texts(Kind::MessageBox).mid(boxesBefore);
    ASSERT_EQ(boxes.size(), 2) << "each item that could not open its page tells the user once";
    const QStringList urls = ui.texts(Kind::OpenUrl);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes[i].startsWith("Zelmora n'a pas pu ouvrir votre navigateur")) << boxes[i].toStdString();
        // Box i pairs with URL i because each item records its attempted open before showing its
        // box.
        EXPECT_TRUE(boxes[i].endsWith(urls[i])) << "the address to type: " << boxes[i].toStdString();
    }
}

TEST_F(AppTest, QuittingTrashesAbandonedDraftsAndDeletesTheStatusFile)
{
    struct Road
    {
        const char *name;
        std::function<void()> quit;
    };
    const Road roads[] = {
        {"close box", [] { Window1::existing()->close(); }},
        {"Quitter", [] { MenuBar1::shared().item("FileQuit")->trigger(); }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        // Each road needs its own run, since App::exec returns only after that road's quit
        // completes.
        start();
        const QString outbox = userFolder() + "/Sortie/";
        // The draft name differs per road so the two runs cannot be confused in the shared Trash:
        // "close box" starts with 'c' and gives 20240105-093010-10000, "Quitter" gives
        // 20240105-093020-10000.
        const QString draft = QString("20240105-0930%1-10000").arg(road.name[0] == 'c' ? 10 : 20);
        QDir().mkpath(outbox + draft); // opened in a composer, never sent
        // A message folder holding a body file is queued mail and must survive the quit, as must a
        // loose file in the outbox.
        QDir().mkpath(outbox + "20240105-093100-10001");
        touch(outbox + "20240105-093100-10001/corps.txt", "Bonjour");
        touch(outbox + "notes.txt");
        ASSERT_EQ(app.keyFolder().fKeyFolderPath, keyFolder());
        // The status file in the key folder must be deleted by the quit.
        touch(keyFolder() + "zelmora-a.txt", "NbMessage=3");

        // The quit is queued to run inside App::exec's loop; an exit code of 0 shows a normal end.
        QTimer::singleShot(0, road.quit);
        EXPECT_EQ(App::exec(), 0);

        EXPECT_FALSE(QFileInfo::exists(outbox + draft));
        EXPECT_TRUE(QFileInfo(trashFiles() + "/" + draft).isDir());
        EXPECT_TRUE(QFileInfo::exists(outbox + "20240105-093100-10001/corps.txt")) << "queued mail stays";
        EXPECT_TRUE(QFileInfo::exists(outbox + "notes.txt"));
        EXPECT_FALSE(QFileInfo::exists(keyFolder() + "zelmora-a.txt"));
    }
}

TEST_F(AppTest, QuittingAsksBeforeLosingTypedText)
{
    start();
    {
        ComposerWithText composer;
        composer.show();
        // The first answer refuses, so the program and its outbox stay; the second accepts.
        ui.questionAnswers = {false, true};
        QTimer::singleShot(0, [this] {
            EXPECT_FALSE(app.requestQuit()) << "the user keeps the text";
            EXPECT_TRUE(QFileInfo(userFolder() + "/Sortie").isDir());
            EXPECT_TRUE(app.requestQuit());
        });
        EXPECT_EQ(App::exec(), 0);
        EXPECT_EQ(ui.count(Kind::Question), 2);
        EXPECT_TRUE(ui.questions[0].cancelIsDefault) << "Return keeps the text";
    }
    // The composer widget is gone, so this run has nothing typed and the question count must stay
    // at 2.
    start();
    QTimer::singleShot(0, [this] { app.requestQuit(); });
    EXPECT_EQ(App::exec(), 0);
    EXPECT_EQ(ui.count(Kind::Question), 2) << "nothing typed: no question";
}

// The quit question as the user sees it, on each road out of the program: Return, the key most likely pressed
// by mistake, keeps the program and the letter; "Quitter sans envoyer" quits.
TEST_F(AppTest, ReturnOnTheQuitQuestionKeepsTheProgramAndTheLetter)
{
    struct Road
    {
        const char *name;
        std::function<void(MessageWindowWR &)> quit;
    };
    const Road roads[] = {
        {"Ctrl+Q", [](MessageWindowWR &w) { QTest::keyClick(w.messagefield(), Qt::Key_Q, Qt::ControlModifier); }},
        {"main window's close box", [](MessageWindowWR &) { Window1::existing()->close(); }},
    };
    // The composer in front, as when the user types into it; before the box's answer is set up, as waiting
    // for the window runs the event loop.
    const auto front = [](MessageWindowWR &w) {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        // The program's own windows and, just below, the desktop's real boxes, so Return acts on a
        // genuine QMessageBox and its default button.
        app.setWindowFactory(nullptr);
        start();
        app.setUiServices(nullptr); // the desktop's own boxes, for the composer too
        MenuBar1::shared().dispatch("NouveauMessage");
        QPointer<MessageWindowWR> composer = dynamic_cast<MessageWindowWR *>(app.fgestion->fmessageWRwindow[1]);
        ASSERT_NE(composer, nullptr);
        const QString draft = userFolder() + "/Sortie/" + composer->fmessid;
        bool kept = false;
        bool askedAgain = false;
        // Everything runs inside App::exec, so the quit road and the modal box work as they do in
        // the program.
        QTimer::singleShot(0, [&] {
            front(*composer);
            QTest::keyClicks(composer->messagefield(), "Cher confrere");
            QString asked;
            // Set up before road.quit because the box is modal and road.quit does not return until
            // it is answered.
            whenDialogShows([&](QDialog *box) {
                asked = qobject_cast<QMessageBox *>(box)->text();
                QTest::keyClick(box, Qt::Key_Return);
            });
            road.quit(*composer);
            EXPECT_EQ(asked, "Des messages en cours de rédaction n'ont pas été envoyés.");
            ASSERT_FALSE(composer.isNull());
            EXPECT_TRUE(composer->isVisible());
            EXPECT_EQ(composer->messagefield()->text(), "Cher confrere");
            EXPECT_TRUE(QFileInfo(draft).isDir());
            kept = true;

            front(*composer);
            // The quitting button is found by its text, since Return does not press it.
            whenDialogShows([&](QDialog *box) {
                askedAgain = true;
                for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
                    if (button->text() == "Quitter sans envoyer")
                        button->click();
            });
            road.quit(*composer);
        });
        EXPECT_EQ(App::exec(), 0);
        EXPECT_TRUE(kept);
        EXPECT_TRUE(askedAgain) << "Return had not begun to quit: the next try asks again";
        EXPECT_FALSE(QFileInfo::exists(draft)) << "the letter given up goes to the Trash";
        // If the quit already deleted the composer, the QPointer is null and delete does nothing.
        delete composer;
        // The recording services come back for the next road and for the fixture's destructor.
        app.setUiServices(&ui);
    }
}

TEST_F(AppTest, AboutWindowOneAtATime)
{
    start();
    // Counts visible top-level widgets named AboutWindow.
    auto aboutWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->objectName() == "AboutWindow" && w->isVisible();
        return n;
    };
    MenuBar1::shared().dispatch("AppleAproposdZelmora…");
    AboutWindow *first = app.fAboutWindow;
    // A second dispatch must bring back the same window, not make another.
    MenuBar1::shared().dispatch("AppleAproposdZelmora…");
    EXPECT_EQ(aboutWindows(), 1);
    EXPECT_EQ(app.fAboutWindow, first);
    EXPECT_TRUE(app.faboutopened);

    // Closing must clear faboutopened, so the next dispatch opens a window again.
    first->close();
    EXPECT_FALSE(app.faboutopened);
    EXPECT_EQ(aboutWindows(), 0);
    MenuBar1::shared().dispatch("AppleAproposdZelmora…");
    EXPECT_EQ(aboutWindows(), 1);
    EXPECT_TRUE(app.faboutopened);
    app.fAboutWindow->close();
}

TEST_F(AppTest, FolderCommandsAndNewMessageOpenTheEnginesWindows)
{
    start();
    // Entrée is dispatched twice: the factory must still hold four windows, numbered 1 to 4 in
    // menu order, with the first shown twice.
    for (const char *item : {"ClasseursEntrée", "ClasseursSortie", "ClasseursEnvoyés", "ClasseursCorbeille",
                             "ClasseursEntrée"})
        MenuBar1::shared().dispatch(item);
    ASSERT_EQ(windows.folderWindows.size(), 4u);
    for (int folder = 1; folder <= 4; ++folder)
        EXPECT_EQ(windows.folderWindows[folder - 1]->fnumclasseur, folder);
    EXPECT_EQ(windows.folderWindows[0]->shows, 2);

    // The menu command and the main window's button: a composer each, on a new outbox message each.
    MenuBar1::shared().dispatch("NouveauMessage");
    QTest::mouseClick(Window1::existing()->findChild<QPushButton *>("BevelNouveau"), Qt::LeftButton);
    ASSERT_EQ(windows.composers.size(), 2u);
    EXPECT_NE(windows.composers[0]->fmessid, windows.composers[1]->fmessid);
    // entryList sorts by name by default, so this also expects the first composer's id to sort
    // before the second's.
    EXPECT_EQ(QDir(userFolder() + "/Sortie").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({windows.composers[0]->fmessid, windows.composers[1]->fmessid}));
}

TEST_F(AppTest, SendMailAndTheEnvoiButtonStartASend)
{
    start();
    // With an empty outbox, a send run only closes the outbox window.
    MenuBar1::shared().dispatch("ClasseursSortie");
    // With nothing to send, the run's only effect is closing the outbox window once.
    MenuBar1::shared().dispatch("SendMail");
    ASSERT_EQ(windows.folderWindows.size(), 1u);
    EXPECT_EQ(windows.folderWindows[0]->closes, 1);

    MenuBar1::shared().dispatch("ClasseursSortie");
    // BevelButton2 must act like SendMail: a fresh outbox window, closed once.
    QTest::mouseClick(Window1::existing()->findChild<QPushButton *>("BevelButton2"), Qt::LeftButton);
    ASSERT_EQ(windows.folderWindows.size(), 2u);
    EXPECT_EQ(windows.folderWindows[1]->closes, 1);
}

TEST_F(AppTest, TheProgramsOwnWindowsOpenWhenNoOtherWindowsAreHandedIn)
{
    // Without a factory the engine opens its own windows; slot 4 of fclasseurwindow holds the
    // trash window.
    app.setWindowFactory(nullptr);
    start();
    MenuBar1::shared().dispatch("ClasseursCorbeille");
    auto trash = dynamic_cast<ClasseurWindow *>(app.fgestion->fclasseurwindow[4]);
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->windowTitle(), "Corbeille");
    EXPECT_TRUE(trash->isVisible());
    trash->close();
    // Closing the window must clear the engine's slot.
    EXPECT_EQ(app.fgestion->fclasseurwindow[4], nullptr);

    // "Nouveau Message" opens the program's composer, whose typed text makes quitting ask.
    MenuBar1::shared().dispatch("NouveauMessage");
    auto composer = dynamic_cast<MessageWindowWR *>(app.fgestion->fmessageWRwindow[1]);
    ASSERT_NE(composer, nullptr);
    EXPECT_TRUE(composer->isVisible());
    // A subject alone counts as typed text; the single false answer makes requestQuit refuse.
    composer->SubjectField()->setText("Résultats");
    ui.questionAnswers = {false};
    EXPECT_FALSE(app.requestQuit());
    composer->close();
    EXPECT_EQ(app.fgestion->fmessageWRwindow[1], nullptr);
}

TEST_F(AppTest, CheckMailAndTheReleveButtonStartACollection)
{
    start();
    gestionmail &engine = *app.fgestion;
    // Nothing listens on the POP3 port here: each run ends at once.
    engine.fPrefPOPserveur = QStringLiteral("127.0.0.1");
    // Waits up to 60 seconds for the collection run to report it has stopped.
    const auto runEnds = [&] { return QTest::qWaitFor([&] { return !engine.fpop->fReceiveInProgress; }, 60000); };

    MenuBar1::shared().dispatch("CheckMail");
    // The run is already in progress when dispatch returns and ends later, so the wheel shows
    // until it ends.
    EXPECT_TRUE(engine.fpop->fReceiveInProgress);
    EXPECT_TRUE(wheelVisible());
    ASSERT_TRUE(runEnds());
    EXPECT_FALSE(wheelVisible());

    QTest::mouseClick(Window1::existing()->findChild<QPushButton *>("BevelButton1"), Qt::LeftButton);
    EXPECT_TRUE(engine.fpop->fReceiveInProgress);
    ASSERT_TRUE(runEnds());
}

TEST_F(AppTest, PreferencesAndPageSetupFromTheMenus)
{
    start();
    bool shown = false;
    whenDialogShows([&](QDialog *dialog) {
        shown = qobject_cast<Preferences *>(dialog) != nullptr;
        dialog->accept();
    });
    MenuBar1::shared().dispatch("preferences");
    EXPECT_TRUE(shown);

    EXPECT_FALSE(app.fpagesetupdone);
    for (const bool confirm : {false, true}) {
        // Rejecting page setup must leave fpagesetupdone false; accepting sets it true.
        whenDialogShows([confirm](QDialog *dialog) { confirm ? dialog->accept() : dialog->reject(); });
        MenuBar1::shared().dispatch("FichierFormatdImpression");
        EXPECT_EQ(app.fpagesetupdone, confirm);
    }
}

TEST_F(AppTest, MissingPlugInStopsTheStartWithAMessage)
{
    // A plug-in path that does not exist must stop the launch with exactly one message.
    EXPECT_FALSE(app.launch(home() + "/absent/libzelkit.so"));
    ASSERT_EQ(ui.count(Kind::MessageBox), 1);
    EXPECT_TRUE(ui.texts(Kind::MessageBox).first().startsWith("Zelmora-A ne peut pas démarrer"));
}

TEST_F(AppTest, UnusableDocumentsFolderStopsBeforeTheEngine)
{
    ASSERT_TRUE(app.launch(ZEL_PLUGIN_PATH));
    // The engine is cleared so the null check below shows that the failing Event_Open made none.
    app.fgestion.reset();
    QDir().mkpath(home() + "/Documents");
    touch(home() + "/Documents/Zelmora"); // a file where the folder should be
    EXPECT_FALSE(app.Event_Open());
    EXPECT_EQ(app.fgestion, nullptr);
    ASSERT_EQ(ui.count(Kind::MessageBox), 1);
    EXPECT_TRUE(ui.texts(Kind::MessageBox).first().contains("Documents"));
}

TEST_F(AppTest, SecondCopyIsRefused)
{
    QDir().mkpath(home() + "/Documents/Zelmora");
    QLockFile otherCopy(home() + "/Documents/Zelmora/.Utilisateur1.lock");
    // Holding the lock plays a running copy; tryLock(0) does not wait.
    ASSERT_TRUE(otherCopy.tryLock(0));
    ASSERT_TRUE(app.launch(ZEL_PLUGIN_PATH));
    app.fgestion.reset();
    EXPECT_FALSE(app.Event_Open());
    EXPECT_EQ(app.fgestion, nullptr);
    ASSERT_EQ(ui.count(Kind::MessageBox), 1);
    EXPECT_TRUE(ui.texts(Kind::MessageBox).first().startsWith("Zelmora-A est déjà ouvert"));
}

// Qt's own dialogs speak French like the rest of the program, whatever the system's language: the folder chooser
// of the Preferences window, and the file chooser of the address book's import with its type and date columns.
TEST(AppLanguage, QtsOwnDialogsSpeakFrench)
{
    // The real services, so genuine Qt file dialogs open.
    QtUiServices desktop;
    QStringList texts;
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        saveArtifact(chooser->grab().toImage(), "folder_chooser.png");
        texts << chooser->windowTitle();
        for (const QLabel *label : chooser->findChildren<QLabel *>())
            texts << label->text();
        for (const QAbstractButton *button : chooser->findChildren<QPushButton *>())
            texts << button->text();
        // Cancel makes chooseFolder return an empty string.
        QTest::mouseClick(chooser->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_TRUE(desktop.chooseFolder(QString()).isEmpty());
    for (const char *french : {"Chercher dans le dossier", "Voir dans :", "Dossier :", "&Choisir", "Annuler"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(french))) << french << " in " << texts.join(" | ").toStdString();

    zeltest::TempDir folder;
    const QString path = QString::fromStdString(folder.path().string());
    QDir(path).mkdir("Patients");
    QFile file(path + "/annuaire.xml");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A fixed modification time makes the date column's text predictable.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2025, 12, 13), QTime(9, 30)), QFileDevice::FileModificationTime));
    file.close();
    QMap<QString, QStringList> rows; // name: type, date, size
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        chooser->setViewMode(QFileDialog::Detail);
        chooser->setDirectory(path);
        filters = chooser->nameFilters();
        auto *view = chooser->findChild<QTreeView *>("treeView");
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel *model = view->model();
        // The file dialog's model fills in the background, so the test waits until both entries
        // are listed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 2; }, 30000));
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            auto cell = [&](int column) { return model->index(row, column, view->rootIndex()).data().toString(); };
            // Model columns are name, size, type and date, stored here as type, date, size.
            rows[cell(0)] = {cell(2), cell(3), cell(1)};
        }
        saveArtifact(chooser->grab().toImage(), "file_chooser.png");
        chooser->reject();
    });
    // The filter is given as a name and an extension and must show as "Fichiers XML (*.xml)".
    EXPECT_TRUE(desktop.chooseFile(QString(), {"Fichiers XML", ".xml"}).isEmpty());
    EXPECT_EQ(filters, QStringList("Fichiers XML (*.xml)"));
    EXPECT_EQ(rows.value("Patients").value(0), "Dossier");
    EXPECT_EQ(rows.value("annuaire.xml").value(1), QString::fromUtf8("13 déc. 2025 09:30"));
    EXPECT_EQ(rows.value("annuaire.xml").value(2), QString::fromUtf8("0 octets"));
    EXPECT_FALSE(rows.value("annuaire.xml").value(0).contains("File")) << rows.value("annuaire.xml").value(0).toStdString();
}
