// Every control of the main window, used as a person does: each button clicked, each menu item chosen with the
// mouse from the window's own menu bar, and what the person then sees or finds. Collections and sends run against
// the private mail servers; the program's own windows and dialogs open.
#include "app_fixture.h"

#include "app/about_window.h"
#include "app/product_info.h"
#include "app/window1.h"
#include "engine/gestionmail.h"
#include "engine/userfolder.h"
#include "platform/sqldatabase.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/portredirect.h"
#include "platform/testing/smtptestserver.h"
#include "platform/testing/testsupport.h"
#include "prefs/preferences.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>
#include <set>

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Kind = RecordingUiServices::Kind;

// Every wait of this file is bounded: what has not happened by then has failed.
constexpr int kStepMs = 30000;

bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, kStepMs);
}

// Ends every modal dialog as soon as it is up, as the user would ("OK" where the dialog has no other way out),
// and writes down what was shown: the class, and the page for the Preferences.
class DialogCloser
{
public:
    DialogCloser()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { closeModal(); });
        m_poll.start(10);
    }

    QStringList shown;

private:
    void closeModal()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        const QString name = QString::fromLatin1(dialog->metaObject()->className());
        if (auto *prefs = qobject_cast<Preferences *>(dialog)) {
            shown << name + " page " + QString::number(prefs->TabPanel1()->currentIndex());
            QTest::mouseClick(prefs->OKButton1(), Qt::LeftButton);
        } else {
            shown << name;
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            if (QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr)
                QTest::mouseClick(ok, Qt::LeftButton);
        }
        // Whatever did not close by its own button still ends here, so no step waits for ever.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }

    QTimer m_poll;
};

QMenuBar *mainMenuBar()
{
    return Window1::existing()->menuBar();
}

// An item of the main window's own menu bar, found by its name, and the menu that holds it.
struct BarItem
{
    QMenu *menu = nullptr;
    QAction *item = nullptr;
};

BarItem findInBar(const QString &itemName)
{
    for (QAction *title : mainMenuBar()->actions()) {
        QMenu *menu = title->menu();
        for (QAction *item : menu ? menu->actions() : QList<QAction *>())
            if (item->objectName() == itemName)
                return {menu, item};
    }
    return {};
}

// Opens the item's menu by a click on its title in the bar; the item, its menu open, or nothing after a failure.
BarItem openMenuOf(const QString &itemName)
{
    const BarItem found = findInBar(itemName);
    if (!found.item) {
        ADD_FAILURE() << "the main window's menu bar has no item " << itemName.toStdString();
        return {};
    }
    const QRect title = mainMenuBar()->actionGeometry(found.menu->menuAction());
    QTest::mouseClick(mainMenuBar(), Qt::LeftButton, {}, title.center());
    if (!waitUntil([menu = found.menu] { return menu->isVisible(); })) {
        ADD_FAILURE() << "the menu " << found.menu->title().toStdString() << " did not open";
        return {};
    }
    return found;
}

// Chooses the item from its open menu with the mouse.
void choose(const QString &itemName)
{
    const BarItem open = openMenuOf(itemName);
    ASSERT_NE(open.item, nullptr);
    ASSERT_TRUE(open.item->isEnabled()) << itemName.toStdString() << " is greyed";
    QTest::mouseClick(open.menu, Qt::LeftButton, {}, open.menu->actionGeometry(open.item).center());
}

void clickButton(const char *name)
{
    auto *button = Window1::existing()->findChild<QPushButton *>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

const QByteArray kFrom = "Laboratoire <labo@example.org>";

QByteArray mailWithSubject(const QString &subject)
{
    return "From: " + kFrom + "\r\nSubject: " + subject.toUtf8()
           + "\r\nDate: Mon, 5 Mar 2012 09:30:00 +0100\r\n\r\nBilan normal.\r\n";
}

class Window1Controls : public AppTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pop3.isValid() && smtp.isValid()) << "the mail test servers are not running";
        // The program's own windows, as the user sees them.
        app.setWindowFactory(nullptr);
        start();
        account = pop3.createAccount();
        gestionmail &engine = *app.fgestion;
        // The standard ports of a server name, sent to the private servers.
        redirect = std::make_unique<PortRedirect>(
            QMap<quint16, quint16>{{110, pop3.plainPort()}, {25, smtp.port(SmtpTestServer::Kind::Plain)}});
        engine.fPrefPOPserveur = engine.fPrefSMTPserveur = QString::fromLatin1(SmtpTestServer::kHostName);
        engine.fPrefPOPuser = account.user;
        engine.fPrefPOPpassword = account.password;
        engine.fPrefemail = QStringLiteral("cabinet@example.org");
    }

    // Before each row: only the main window open, and in front.
    void onlyTheMainWindow()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != Window1::existing() && window->isVisible())
                window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Window1::existing()->activateWindow();
        QApplication::setActiveWindow(Window1::existing());
    }

    QString index(const QString &sql) const { return qtest::sqliteCli(userFolder() + "/toc2.rdb", sql); }

    // A message on the server, collected by the run that the row starts.
    void onTheServer(const QString &subject)
    {
        pop3.deliver(account, mailWithSubject(subject));
    }
    void collected(const QString &subject)
    {
        gestionmail &engine = *app.fgestion;
        ASSERT_TRUE(waitUntil([&] { return !engine.fpop->fReceiveInProgress && pop3.mailbox(account).isEmpty(); }));
        EXPECT_EQ(index("select classeur from messages where subject='" + subject + "'"), "Entree");
    }

    // An outbox entry as the composer queues it, to a recipient of its own.
    QString queued(const QString &recipient)
    {
        gestionmail &engine = *app.fgestion;
        const QString id = engine.createemptynewmessagefolder();
        const QString dir = engine.fclasseurs[userfolder::kOutbox] + u'/' + id;
        {
            const auto db = engine.opendbforwrmessage(dir);
            db->execute(QStringLiteral("insert into infos (token,value1,value2,valueA) values (?,?,?,0)"),
                        {QStringLiteral("Subject"), QStringLiteral("Compte rendu"), QString()});
            db->execute(QStringLiteral("insert into infos (token,value1,value2,valueA) values (?,?,?,0)"),
                        {QStringLiteral("To"), recipient + "@example.org", QStringLiteral("En Clair")});
            db->commit();
        }
        QFile body(dir + "/corps.txt");
        EXPECT_TRUE(body.open(QIODevice::WriteOnly) && body.write("Bonjour") == 7);
        body.close();
        engine.Load1Message(userfolder::kOutbox, dir);
        return id;
    }
    void sent(const QString &recipient, const QString &id)
    {
        ASSERT_TRUE(waitUntil(
            [&] { return !app.fgestion->fsmtp->fSendnProgress && !smtp.delivered(recipient).isEmpty(); }));
        EXPECT_EQ(smtp.delivered(recipient).size(), 1);
        EXPECT_EQ(index("select classeur from messages where dossier='" + id + "'"), "Envoye");
    }

    // The program's window on the folder, open and showing.
    void folderWindowShown(int folder, const QString &title)
    {
        auto *window = dynamic_cast<QWidget *>(app.fgestion->fclasseurwindow[folder]);
        ASSERT_NE(window, nullptr) << title.toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), title);
    }

    // One more composer, showing, on a new outbox entry.
    void newComposerShown(const QSet<QString> &before)
    {
        const QSet<QString> now = composers();
        ASSERT_EQ(now.size(), before.size() + 1);
        const QString id = *(now - before).begin();
        EXPECT_TRUE(QFileInfo(app.fgestion->fclasseurs[userfolder::kOutbox] + u'/' + id).isDir());
    }
    // The ids of the composers that show.
    QSet<QString> composers() const
    {
        QSet<QString> ids;
        for (ComposerView *composer : app.fgestion->fmessageWRwindow) {
            auto *window = dynamic_cast<QWidget *>(composer);
            if (window && window->isVisible())
                ids << composer->messageId();
        }
        return ids;
    }

    Pop3TestServer pop3{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    SmtpTestServer smtp{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    Pop3TestServer::Account account;
    std::unique_ptr<PortRedirect> redirect;
};

TEST_F(Window1Controls, EveryButtonAndMenuItemDoesWhatItSays)
{
    // A control (a button's name, or a menu item's), how it is used, what follows, and the dialogs it shows.
    struct Row
    {
        QString control;
        std::function<void()> use;
        std::function<void()> check;
        QStringList dialogs = {};
    };
    DialogCloser dialogs;
    const QString buttonRecipient = SmtpTestServer::uniqueName("bouton");
    const QString menuRecipient = SmtpTestServer::uniqueName("menu");
    QString entry;
    QSet<QString> composersBefore;
    int urlsBefore = 0;
    const auto openedUrls = [&] { return ui.texts(Kind::OpenUrl).mid(urlsBefore); };
    const Row rows[] = {
        {"BevelButton1", [&] { onTheServer("Bilan par le bouton"); clickButton("BevelButton1"); },
         [&] { collected("Bilan par le bouton"); }},
        {"BevelButton2", [&] { entry = queued(buttonRecipient); clickButton("BevelButton2"); },
         [&] { sent(buttonRecipient, entry); }},
        {"BevelNouveau", [&] { composersBefore = composers(); clickButton("BevelNouveau"); },
         [&] { newComposerShown(composersBefore); }},
        {"CheckMail", [&] { onTheServer("Bilan par le menu"); choose("CheckMail"); },
         [&] { collected("Bilan par le menu"); }},
        {"SendMail", [&] { entry = queued(menuRecipient); choose("SendMail"); }, [&] { sent(menuRecipient, entry); }},
        {"FichierFormatdImpression", [] { choose("FichierFormatdImpression"); },
         [&] { EXPECT_TRUE(app.pageSetupDone()); }, {"QPageSetupDialog"}},
        {"preferences",
         [&] {
             QFile::remove(userFolder() + "/ZelmoraAPrefs.prf");
             choose("preferences");
         },
         [&] { EXPECT_TRUE(QFile::exists(userFolder() + "/ZelmoraAPrefs.prf")) << "closing saves the settings"; },
         {"Preferences page 0"}},
        {"ClasseursEntrée", [] { choose("ClasseursEntrée"); },
         [&] { folderWindowShown(userfolder::kInbox, "Messages reçus"); }},
        {"ClasseursSortie", [] { choose("ClasseursSortie"); },
         [&] { folderWindowShown(userfolder::kOutbox, "Messages en attente d'expédition"); }},
        {"ClasseursEnvoyés", [] { choose("ClasseursEnvoyés"); },
         [&] { folderWindowShown(userfolder::kSent, "Messages envoyés"); }},
        {"ClasseursCorbeille", [] { choose("ClasseursCorbeille"); },
         [&] { folderWindowShown(userfolder::kTrash, "Corbeille"); }},
        {"NouveauMessage", [&] { composersBefore = composers(); choose("NouveauMessage"); },
         [&] { newComposerShown(composersBefore); }},
        {"AideManuel", [] { choose("AideManuel"); },
         [&] {
             EXPECT_EQ(openedUrls(), QStringList{ProductInfo::manualUrl(ProductInfo::shortVersion()).toString()});
         }},
        {"AppleAproposdZelmora…", [] { choose("AppleAproposdZelmora…"); },
         [&] {
             ASSERT_FALSE(app.fAboutWindow.isNull());
             EXPECT_TRUE(app.fAboutWindow->isVisible());
         }},
        {"lastversion", [] { choose("lastversion"); },
         [&] { EXPECT_EQ(openedUrls(), QStringList{ProductInfo::updatePageUrl().toString()}); }},
    };

    std::set<QString> covered;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.control.toStdString());
        covered.insert(row.control);
        onlyTheMainWindow();
        const int boxes = ui.count(Kind::MessageBox);
        dialogs.shown.clear();
        urlsBefore = ui.count(Kind::OpenUrl);
        row.use();
        row.check();
        EXPECT_EQ(dialogs.shown, row.dialogs);
        EXPECT_EQ(ui.texts(Kind::MessageBox).mid(boxes), QStringList());
    }

    // With the main window in front, what acts on a message, on a text or on the window in front has nothing to
    // act on: greyed in the open menu, and a click on it does nothing.
    for (const QString item : {"saveasitem", "FichierFermer", "Imprimer", "EditUndo", "EditCut", "EditCopy",
                               "EditPaste", "EditClear", "EditSelectAll", "replytosender", "messagedetruire"}) {
        SCOPED_TRACE(item.toStdString());
        covered.insert(item);
        onlyTheMainWindow();
        const BarItem open = openMenuOf(item);
        ASSERT_NE(open.item, nullptr);
        EXPECT_FALSE(open.item->isEnabled());
        const int calls = ui.calls().size();
        const int windows = QApplication::topLevelWidgets().size();
        QTest::mouseClick(open.menu, Qt::LeftButton, {}, open.menu->actionGeometry(open.item).center());
        open.menu->close();
        EXPECT_EQ(ui.calls().size(), calls);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
    }

    // "Quitter" ends the program's event loop; the fallback only stops a run that would not end.
    covered.insert("FileQuit");
    onlyTheMainWindow();
    QTimer::singleShot(0, [] { choose("FileQuit"); });
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    fallback.start(kStepMs);
    EXPECT_EQ(App::exec(), 0);

    // No control of the window is left out of the table.
    for (QAction *title : mainMenuBar()->actions()) {
        for (QAction *item : title->menu()->actions()) {
            if (!item->isSeparator()) {
                EXPECT_TRUE(covered.count(item->objectName())) << item->objectName().toStdString() << " has no row";
            }
        }
    }
    for (const QPushButton *button : Window1::existing()->findChildren<QPushButton *>())
        EXPECT_TRUE(covered.count(button->objectName())) << button->objectName().toStdString() << " has no row";
}

} // namespace
