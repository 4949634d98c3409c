// Collections as a practice meets them, through the program's own windows against the private POP3 server: runs
// that the check timer starts while the user works in the inbox, the program quit in the middle of one, a server
// that goes away, servers that answer as hostile ones may, and mail without any text; what the windows, the index
// (SQLite's own CLI) and the server show.
#include "app_fixture.h"
#include "artifacts.h"
#include "widget_driving.h"

#include "app/window1.h"
#include "engine/gestionmail.h"
#include "engine/userfolder.h"
#include "platform/files.h"
#include "platform/testing/hostilepop3peer.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/portredirect.h"
#include "platform/testing/smtptestserver.h"
#include "platform/testing/testsupport.h"
#include "transfer/check_timer.h"
#include "transfer/pop.h"
#include "fat_disk.h"
#include "resident_memory.h"
#include "unwritable.h"
#include "windows/classeur_window.h"
#include "windows/message_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>

#include <unistd.h>

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr int kIdColumn = 6;
constexpr int kAttachmentsColumn = 4;
constexpr int kSubjectColumn = 5;

bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 60000);
}

QByteArray mail(const QByteArray &subject, const QByteArray &afterHeader)
{
    return "From: Laboratoire <labo@example.org>\r\nSubject: " + subject
           + "\r\nDate: Mon, 5 Mar 2012 09:30:00 +0100\r\n" + afterHeader;
}

// A plain report of some size, so that a run lasts long enough for the user to act during it.
QByteArray report(const QByteArray &subject)
{
    return mail(subject, "\r\n" + QByteArray(200000, 'x') + "\r\n");
}

class ReceivePaths : public AppTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pop3.isValid()) << "the mail test servers are not running";
        app.setWindowFactory(nullptr);
        start();
        redirect = std::make_unique<PortRedirect>(QMap<quint16, quint16>{{110, pop3.plainPort()}});
        account = pop3.createAccount();
        gestionmail &engine = *app.fgestion;
        engine.fPrefPOPserveur = QString::fromLatin1(SmtpTestServer::kHostName);
        engine.fPrefPOPuser = account.user;
        engine.fPrefPOPpassword = account.password;
    }

    Window1 &mainWindow() const { return *Window1::existing(); }
    QString status() const { return mainWindow().findChild<QLabel *>("status")->text(); }
    pop &client() const { return *app.fgestion->fpop; }
    bool collecting() const { return client().sessionOpen() || client().fReceiveInProgress; }

    void releve() { zeltest::click(*mainWindow().findChild<QPushButton *>("BevelButton1")); }
    void waitForTheRunsToEnd() { ASSERT_TRUE(waitUntil([&] { return !collecting(); })); }

    // A "Relève" that goes well and leaves every message sent in the inbox once, none on the server.
    void releveTakesTheRest(QStringList sent)
    {
        releve();
        waitForTheRunsToEnd();
        EXPECT_EQ(status(), QString());
        EXPECT_EQ(onServer(), QStringList());
        EXPECT_EQ(indexed(userfolder::kInbox), directories(userfolder::kInbox));
        QStringList subjects = sql("select subject from messages").split(u'\n');
        subjects.sort();
        sent.sort();
        EXPECT_EQ(subjects, sent);
    }

    // The program's window on that folder, opened from the "Classeurs" menu and brought to the front.
    ClasseurWindow &folderWindow(const char *menuItem, int folder)
    {
        zeltest::chooseMenuItem(mainWindow(), menuItem);
        return front(folder);
    }
    ClasseurWindow &front(int folder)
    {
        auto *window = dynamic_cast<ClasseurWindow *>(app.fgestion->fclasseurwindow[folder]);
        if (!window)
            throw std::runtime_error("no folder window");
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return *window;
    }

    static QStringList column(ClasseurWindow &window, int column)
    {
        QStringList texts;
        for (int row = 0; row < window.ListBox1()->topLevelItemCount(); ++row)
            texts << window.ListBox1()->topLevelItem(row)->text(column);
        texts.sort();
        return texts;
    }

    QString sql(const QString &query) const { return qtest::sqliteCli(userFolder() + "/toc2.rdb", query); }

    // The ids that the index lists in a folder, and the message directories the folder holds.
    QStringList indexed(int folder) const
    {
        QStringList ids = sql("select dossier from messages where classeur='" + userfolder::folderName(folder) + "'")
                              .split(u'\n', Qt::SkipEmptyParts);
        ids.sort();
        return ids;
    }
    QStringList directories(int folder) const
    {
        QStringList names = QDir(app.fgestion->fclasseurs[folder]).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    }

    // What the status line says once an inbox that takes no new file has stopped a run: permissions stop a user,
    // the superuser meets the immutable folder.
    static QString stoppedByTheInbox(const QString &inbox)
    {
        const QString reason = QString::fromLocal8Bit(std::strerror(geteuid() == 0 ? EPERM : EACCES));
        return QString::fromUtf8("Relève arrêtée : le dossier de réception « %1 » n'a pas pu être écrit (%2), les "
                                 "messages non relevés restent sur le serveur")
            .arg(inbox, reason);
    }

    // The subjects of the messages still on the server, read from their headers alone.
    QStringList onServer() const
    {
        static const QRegularExpression subject(QStringLiteral("\r\nSubject: ([^\r]*)"));
        QStringList subjects;
        for (const QByteArray &message : pop3.mailbox(account, 4096))
            subjects << subject.match(QString::fromLatin1(message)).captured(1);
        subjects.sort();
        return subjects;
    }

    Pop3TestServer pop3{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    Pop3TestServer::Account account;
    std::unique_ptr<PortRedirect> redirect;
};

// The check timer collects by itself while the user works in the open inbox: a "Relève" click during its run, rows
// deleted and destroyed as new ones come in, a message opened, more mail arriving. Every message ends up once, in
// the window, the index and a folder of its own, and the server is emptied.
TEST_F(ReceivePaths, RunsStartedByTheTimerWhileTheUserWorksInTheInboxLoseAndRepeatNothing)
{
    QStringList sent;
    for (int n = 0; n < 30; ++n) {
        sent << QStringLiteral("a%1").arg(n);
        pop3.deliver(account, report(sent.last().toLatin1()));
    }
    folderWindow("ClasseursEntrée", userfolder::kInbox);
    app.fgestion->fchecktimer->start(300); // as a one-minute interval does, faster
    ASSERT_TRUE(waitUntil([&] { return client().ftotalreceived >= 3; }));
    releve();

    zeltest::selectRows(*front(userfolder::kInbox).ListBox1(), {0});
    zeltest::chooseMenuItem(front(userfolder::kInbox), "EditClear");
    zeltest::doubleClickRow(*front(userfolder::kInbox).ListBox1(), 0);
    for (int n = 0; n < 10; ++n) {
        sent << QStringLiteral("b%1").arg(n);
        pop3.deliver(account, report(sent.last().toLatin1()));
    }
    // Once the window shows them.
    ASSERT_TRUE(waitUntil([&] { return front(userfolder::kInbox).ListBox1()->topLevelItemCount() >= 3; }));
    zeltest::selectRows(*front(userfolder::kInbox).ListBox1(), {1, 2});
    zeltest::chooseMenuItem(front(userfolder::kInbox), "messagedetruire");
    ASSERT_TRUE(waitUntil([&] { return pop3.mailbox(account).isEmpty() && !collecting(); }));
    app.fgestion->fchecktimer->stop();

    EXPECT_EQ(status(), QString());
    ClasseurWindow &inbox = front(userfolder::kInbox);
    EXPECT_EQ(indexed(userfolder::kInbox), directories(userfolder::kInbox));
    EXPECT_EQ(indexed(userfolder::kTrash), directories(userfolder::kTrash));
    EXPECT_EQ(column(inbox, kIdColumn), indexed(userfolder::kInbox));
    EXPECT_EQ(indexed(userfolder::kTrash).size(), 3);
    QStringList subjects = sql("select subject from messages").split(u'\n');
    subjects.sort();
    sent.sort();
    EXPECT_EQ(subjects, sent);
}

// "Quitter" during a run ends it cleanly: the program stops once the messages in hand are stored, with no new run
// begun meanwhile, and the server keeps exactly those that are not in the inbox, for the next run.
TEST_F(ReceivePaths, QuittingDuringARunLeavesOnTheServerExactlyWhatWasNotStored)
{
    QStringList sent;
    for (int n = 0; n < 30; ++n) {
        sent << QStringLiteral("c%1").arg(n);
        pop3.deliver(account, report(sent.last().toLatin1()));
    }
    // "Quitter" is chosen as the first stored message is deleted, while the others are still to come; the check
    // timer keeps ticking (faster than any interval) while the run ends.
    QObject::connect(&client(), &POP3Socket::messageDeleted, &client(), [&] {
        QTimer::singleShot(0, [&] {
            zeltest::chooseMenuItem(mainWindow(), "FileQuit");
            app.fgestion->fchecktimer->start(1);
        });
    }, Qt::SingleShotConnection);
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    fallback.start(60000);
    app.fgestion->fchecktimer->start(300);
    EXPECT_EQ(App::exec(), 0);
    app.fgestion->fchecktimer->stop();
    EXPECT_FALSE(client().sessionOpen());

    const QStringList stored = sql("select subject from messages").split(u'\n', Qt::SkipEmptyParts);
    const QStringList left = onServer();
    EXPECT_GE(stored.size(), 1);
    EXPECT_LT(stored.size(), sent.size());
    QStringList all = stored + left;
    all.sort();
    sent.sort();
    EXPECT_EQ(all, sent);
    EXPECT_EQ(indexed(userfolder::kInbox), directories(userfolder::kInbox));
}

// A server that goes away in the middle of a run is said, in French; what was stored stays, and the next run takes
// the rest, each message once.
TEST_F(ReceivePaths, AServerGoneInTheMiddleOfARunIsSaidAndTheNextRunTakesTheRestOnce)
{
    QStringList sent;
    for (int n = 0; n < 40; ++n) {
        sent << QStringLiteral("d%1").arg(n);
        pop3.deliver(account, report(sent.last().toLatin1()));
    }
    // The line to the server drops as the first stored message is deleted, while the others are still to come.
    QObject::connect(&client(), &POP3Socket::messageDeleted, &client(), [&] { redirect.reset(); },
                     Qt::SingleShotConnection);
    releve();
    waitForTheRunsToEnd();
    // The test reaches the server through a SOCKS proxy, whose sockets report the drop otherwise than a direct
    // line does: what matters here is that it is said.
    EXPECT_TRUE(status().startsWith("Erreur POP : ") && status().contains("smtp.zelmora.test")) << qPrintable(status());
    const QStringList firstRun = indexed(userfolder::kInbox);
    EXPECT_GE(firstRun.size(), 1);
    EXPECT_LT(firstRun.size(), sent.size());
    EXPECT_EQ(onServer().size(), sent.size()); // deletions are carried out only at QUIT

    redirect = std::make_unique<PortRedirect>(QMap<quint16, quint16>{{110, pop3.plainPort()}});
    releveTakesTheRest(sent);
}

// A refused password is read whole in the main window, however narrow it is: the line wraps inside the window.
TEST_F(ReceivePaths, ARefusedPasswordIsReadWholeInTheMainWindow)
{
    pop3.deliver(account, report("r1"));
    app.fgestion->fPrefPOPpassword = QStringLiteral("pas le bon");
    releve();
    waitForTheRunsToEnd();
    auto line = mainWindow().findChild<QLabel *>("status");
    const QString error = QString::fromUtf8("Erreur POP : le serveur %1 refuse l'identifiant ou le mot de passe")
                              .arg(QString::fromLatin1(SmtpTestServer::kHostName));
    EXPECT_TRUE(status().startsWith(error)) << qPrintable(status());
    QApplication::processEvents();
    const QWidget *content = mainWindow().centralWidget();
    EXPECT_LE(line->geometry().right(), content->width());
    EXPECT_LE(line->geometry().bottom(), content->height());
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "every wrapped line is shown";
    EXPECT_EQ(line->toolTip(), status());
    saveArtifact(mainWindow().grab().toImage(), "window1_pop_error.png");
    EXPECT_EQ(onServer(), QStringList({"r1"}));
}

// A second computer of the practice collecting the same mailbox takes a message while a run is under way: the
// server no longer gives it, which is said in French, and the run still brings in all the others.
TEST_F(ReceivePaths, AMessageTakenByAnotherComputerDuringARunStopsNotTheOthers)
{
    for (const char *subject : {"e1", "e2", "e3"})
        pop3.deliver(account, mail(subject, "\r\nTexte.\r\n"));
    // The other computer deletes message 3 (the first to be fetched) once this run has counted it.
    const QString otherComputer =
        QStringLiteral("import poplib\np = poplib.POP3('127.0.0.1', %1)\np.user('%2')\np.pass_('%3')\np.dele(3)\n"
                       "p.quit()\n")
            .arg(pop3.plainPort())
            .arg(account.user, account.password);
    QObject::connect(&client(), &POP3Socket::messageCount, &client(), [&] {
        EXPECT_EQ(QProcess::execute("/usr/bin/python3", {"-c", otherComputer}), 0);
    }, Qt::SingleShotConnection);
    releve();
    waitForTheRunsToEnd();
    EXPECT_EQ(status(), QString::fromUtf8("Erreur POP : le serveur smtp.zelmora.test n'a pas donné le message 3 "
                                          "(-ERR Message 3 expunged.)"));
    EXPECT_EQ(column(folderWindow("ClasseursEntrée", userfolder::kInbox), kSubjectColumn), QStringList({"e1", "e2"}));
    EXPECT_EQ(indexed(userfolder::kInbox), directories(userfolder::kInbox));
    EXPECT_EQ(onServer(), QStringList());
}

// An inbox that takes no new file stops the run at the first message: said once, in French, with the folder and
// the system's reason; every message stays on the server and nothing is stored. Once the folder takes files again,
// the next run brings each message in once.
TEST_F(ReceivePaths, AnInboxThatCannotBeWrittenStopsTheRunWithEveryMessageLeftOnTheServer)
{
    QStringList sent;
    for (int n = 0; n < 2 * pop::kRetrieveWindow; ++n) {
        sent << QStringLiteral("g%1").arg(n);
        pop3.deliver(account, mail(sent.last().toLatin1(), "\r\nTexte.\r\n"));
    }
    const QString inbox = app.fgestion->fclasseurs[userfolder::kInbox];
    zeltest::Unwritable readOnly(inbox.toStdString());
    if (!readOnly.ok())
        GTEST_SKIP() << "this file system cannot make a folder unwritable";
    int fetched = 0;
    QObject::connect(&client(), &POP3Socket::messageReceived, &client(), [&] { ++fetched; });
    const int boxes = ui.count(RecordingUiServices::Kind::MessageBox);

    releve();
    waitForTheRunsToEnd();

    EXPECT_EQ(status(), stoppedByTheInbox(inbox));
    EXPECT_EQ(ui.count(RecordingUiServices::Kind::MessageBox), boxes);
    EXPECT_LE(fetched, pop::kRetrieveWindow);
    sent.sort();
    EXPECT_EQ(onServer(), sent);
    EXPECT_EQ(directories(userfolder::kInbox), QStringList());
    EXPECT_EQ(indexed(userfolder::kInbox), QStringList());

    readOnly.release();
    releveTakesTheRest(sent);
}

// A home on a FAT disk (or a network share) takes fewer names than mail may give. A network message whose
// attachments bear names that disk refuses is stored with each of them under a name it takes, or, when no form of
// the name is taken, without it, not a word said; its server copy goes and the messages after it come in the same
// run. An inbox that takes no new file still stops the run at that message, and the next run takes it.
TEST_F(ReceivePaths, AttachmentNamesTheDiskRefusesStopNeitherTheMessageNorTheRun)
{
    zeltest::FatDisk fat;
    ASSERT_TRUE(fat.ok()) << "the suite runs without its FAT disk preload";
    // The names as the message's header gives them (quoted, "\" escaping), with what the disk holds in the end.
    const std::pair<QByteArray, QString> attachments[] = {
        {R"(Bilan \"J3\" 12:03 <urgent>?.pdf)", R"(Bilan _J3_ 12_03 _urgent__.pdf)"},
        {"ordonnance.pdf ", {}}, // no form of it is taken
        {R"(CR*1|2\\b.txt)", "CR_1_2_b.txt"},
        {"courrier.pdf", "courrier.pdf"},
    };
    QByteArray network = "X-ZELVARON: 1\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"z\"\r\n\r\n"
                         "--z\r\nContent-Type: text/plain\r\n\r\nTexte.\r\n";
    for (const auto &[name, kept] : attachments)
        network += "--z\r\nContent-Type: application/octet-stream; name=\"" + name
                   + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + ("document " + name).toBase64() + "\r\n";
    // Fetched from the highest number down: the network message first, then the two after it.
    const QStringList sent{"Suivant 2", "Suivant 1", "Resultats"};
    pop3.deliver(account, mail("Suivant 2", "\r\nTexte.\r\n"));
    pop3.deliver(account, mail("Suivant 1", "\r\nTexte.\r\n"));
    pop3.deliver(account, mail("Resultats", network + "--z--\r\n"));

    const QString inbox = app.fgestion->fclasseurs[userfolder::kInbox];
    zeltest::Unwritable readOnly(inbox.toStdString());
    ASSERT_TRUE(readOnly.ok());
    releve();
    waitForTheRunsToEnd();
    EXPECT_EQ(status(), stoppedByTheInbox(inbox));
    EXPECT_EQ(onServer().size(), sent.size());
    EXPECT_EQ(directories(userfolder::kInbox), QStringList());

    readOnly.release();
    releveTakesTheRest(sent);
    const QString stored = inbox + u'/' + sql("select dossier from messages where subject='Resultats'");
    for (const char *folder : {"/PJBrutes/", "/PJ/"}) {
        SCOPED_TRACE(folder);
        QStringList written;
        for (const auto &[name, kept] : attachments) {
            if (kept.isEmpty())
                continue;
            written << kept;
            EXPECT_EQ(files::readAll(stored + folder + kept).value_or("<missing>"), "document " + name);
        }
        written.sort();
        EXPECT_EQ(QDir(stored + folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), written);
    }
}

// Mail that has no text at all (a document alone, as scanners send it; a header alone) is listed and read like any
// other, and still after the index is rebuilt: its server copy is gone, so dropping it from the lists would lose it.
TEST_F(ReceivePaths, MailWithoutAnyTextIsListedAgainAfterTheIndexIsRebuilt)
{
    pop3.deliver(account, mail("Compte rendu", "\r\nTexte du compte rendu.\r\n"));
    pop3.deliver(account, mail("Document seul", "MIME-Version: 1.0\r\nContent-Type: application/pdf; name=\"scan.pdf\"\r\n"
                                                "Content-Disposition: attachment; filename=\"scan.pdf\"\r\n"
                                                "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n"));
    pop3.deliver(account, "From: labo@example.org\r\nSubject: Sans texte\r\n");
    releve();
    waitForTheRunsToEnd();
    ASSERT_EQ(onServer(), QStringList());
    const QStringList expected{"Compte rendu", "Document seul", "Sans texte"};
    ASSERT_EQ(column(folderWindow("ClasseursEntrée", userfolder::kInbox), kSubjectColumn), expected);

    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "index rebuilt" : "as stored");
        if (rebuilt) {
            app.Event_Close();
            for (QWidget *window : QApplication::topLevelWidgets())
                window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(QFile::remove(userFolder() + "/toc2.rdb"));
            startFirstTime();
        }
        ClasseurWindow &inbox = folderWindow("ClasseursEntrée", userfolder::kInbox);
        ASSERT_EQ(column(inbox, kSubjectColumn), expected);
        EXPECT_EQ(indexed(userfolder::kInbox), directories(userfolder::kInbox));
        int document = -1;
        for (int row = 0; row < inbox.ListBox1()->topLevelItemCount(); ++row)
            if (inbox.ListBox1()->topLevelItem(row)->text(kSubjectColumn) == "Document seul")
                document = row;
        EXPECT_EQ(inbox.ListBox1()->topLevelItem(document)->text(kAttachmentsColumn), "1");
        zeltest::doubleClickRow(*inbox.ListBox1(), document);
        const int slot = app.fgestion->GetMessageWindowForID(inbox.ListBox1()->topLevelItem(document)->text(kIdColumn));
        ASSERT_GE(slot, 1);
        auto *reader = dynamic_cast<MessageWindow *>(app.fgestion->fmessagewindow[slot]);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->StaticTextPJ()->toPlainText().trimmed(), "scan.pdf");
        EXPECT_TRUE(reader->PJButton()->isVisible());
        reader->close();
    }
}

// A message larger than the program takes in (a scanner's 300 MB) stays on the server and stops no collection: the
// messages around it are stored once and deleted from the server, the user is told which one stayed and why, and the
// next collection does the same without fetching it; the program's memory stays far below the message's size.
TEST_F(ReceivePaths, AMessageTooLargeStaysOnTheServerAndTheOthersAreCollected)
{
    ASSERT_TRUE(resetResidentPeak());
    pop3.deliver(account, report("g1"));
    {
        // Written piece by piece: 300 MiB exactly, lines of 78 and a last one shorter.
        const QString path = home() + "/scanner.eml";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray head = mail("g2", "\r\n");
        const qint64 size = qint64(300) << 20;
        ASSERT_EQ(file.write(head), head.size());
        QByteArray lines;
        while (lines.size() < (8 << 20))
            lines += QByteArray(78, 'S') + "\r\n";
        for (qint64 left = size - head.size(); left > 0; left -= std::min<qint64>(left, lines.size())) {
            const QByteArray piece = left >= lines.size() ? lines : QByteArray(left - 2, 'S') + "\r\n";
            ASSERT_EQ(file.write(piece), piece.size());
        }
        file.close();
        ASSERT_EQ(QFileInfo(path).size(), size);
        pop3.deliverFile(account, path);
    }
    pop3.deliver(account, report("g3"));
    const QString said = QString::fromUtf8("Le message %1 (300 Mo) dépasse la taille que le programme accepte (256 Mo) "
                                           "; il reste sur le serveur");

    releve();
    waitForTheRunsToEnd();
    EXPECT_EQ(status(), said.arg(2));
    EXPECT_EQ(onServer(), QStringList({"g2"}));

    pop3.deliver(account, report("g4"));
    releve();
    waitForTheRunsToEnd();
    EXPECT_EQ(status(), said.arg(1));
    EXPECT_EQ(onServer(), QStringList({"g2"}));

    EXPECT_EQ(column(folderWindow("ClasseursEntrée", userfolder::kInbox), kSubjectColumn),
              QStringList({"g1", "g3", "g4"}));
    EXPECT_EQ(indexed(userfolder::kInbox), directories(userfolder::kInbox));
    EXPECT_EQ(sql("select count(*) from messages").trimmed(), "3");
    EXPECT_LE(residentKib("VmHWM"), 400u * 1024) << "peak resident memory in KiB";
}

// Servers that answer as a hostile one may (platform/testing/hostile_pop3.py), at full size: listings far beyond
// the count they give, a unique id listing of millions, a message that never ends whatever size is stated for it.
// Each run ends with what happened said on the status line, while the program answers the user all along and its
// memory stays far below what the server sends; the next "Relève", on an honest server, starts at once and takes
// its mail once, leaving the server empty.
TEST_F(ReceivePaths, HostileServersStopNeitherTheProgramNorTheNextCollection)
{
    const QString host = QString::fromLatin1(SmtpTestServer::kHostName);
    // The listing sessions cut the line once they have sent it, before the run has asked for a message: the run says
    // that the line was cut, and promises nothing of the messages beyond those it took into account. The test reaches
    // the server through a SOCKS proxy, whose sockets report the cut otherwise than a direct line does: what matters
    // here is that it is said, and nothing after it.
    const struct
    {
        const char *session;
        QString said;
        bool cut = false; // the relay's account of the cut, alone
    } sessions[] = {
        {"list-past-count", {}, true},
        {"list-in-range", {}, true},
        {"uidl", {}, true},
        {"stated-low", QString::fromUtf8("Erreur POP : le message 1 envoyé par le serveur %1 dépasse 513 Mo sans se "
                                         "terminer ; la relève est arrêtée et aucun message n'a été effacé du serveur")
                           .arg(host)},
        {"listed-low", QString::fromUtf8("Erreur POP : le message 1 envoyé par le serveur %1 dépasse 513 Mo sans se "
                                         "terminer ; la relève est arrêtée et aucun message n'a été effacé du serveur")
                           .arg(host)},
    };
    const std::size_t peakKib = 400u * 1024;
    const qint64 longestPauseMs = 5000;
    // A run is given up after this long, or once its memory is ten times the bound: the figure no longer matters
    // and the machine's memory does.
    const int sessionMs = 5 * 60 * 1000;
    const std::size_t runawayKib = 10 * peakKib;
    // Two short messages from the private server take well under a second, and some seconds on a machine busy
    // several times over; a collection held up by what the hostile server left would wait out the program's
    // two-minute time-out.
    const qint64 atOnceMs = 30000;

    QStringList sent;
    for (const auto &[session, said, cut] : sessions) {
        SCOPED_TRACE(session);
        {
            const HostilePop3Peer hostile(QString::fromLatin1(session));
            ASSERT_NE(hostile.port(), 0);
            // The proxy that goes restores the direct line: the next one is made after it.
            redirect.reset();
            redirect = std::make_unique<PortRedirect>(QMap<quint16, quint16>{{110, hostile.port()}});
            ASSERT_TRUE(resetResidentPeak());
            const std::size_t before = residentKib("VmRSS");
            // A timer of a few ms finds the longest time the event loop went without a turn.
            QElapsedTimer clock;
            qint64 lastTurnMs = 0;
            qint64 longestPause = 0;
            const auto turn = [&] {
                longestPause = std::max(longestPause, clock.elapsed() - lastTurnMs);
                lastTurnMs = clock.elapsed();
            };
            QTimer turns;
            QObject::connect(&turns, &QTimer::timeout, turn);
            clock.start();
            turns.start(5);
            releve();
            const bool ended = QTest::qWaitFor(
                [&] { return !collecting() || residentKib("VmRSS") > runawayKib; }, sessionMs) && !collecting();
            turn();
            turns.stop();
            const qint64 ms = clock.elapsed();
            const std::size_t peak = residentKib("VmHWM");
            RecordProperty(std::string(session) + " seconds", static_cast<int>(ms / 1000));
            RecordProperty(std::string(session) + " peak MiB", static_cast<int>(peak / 1024));
            RecordProperty(std::string(session) + " longest pause ms", static_cast<int>(longestPause));
            EXPECT_TRUE(ended) << "given up after " << ms / 1000 << " s at " << peak / 1024 << " MiB";
            if (!ended) {
                redirect.reset(); // the line drops: the run has to end
                ASSERT_TRUE(waitUntil([&] { return !collecting(); }));
            }
            if (cut)
                EXPECT_TRUE(status().startsWith("Erreur POP : ") && status().contains(host) && !status().contains(" ; "))
                    << qPrintable(status());
            else
                EXPECT_EQ(status(), said);
            EXPECT_LE(peak, peakKib) << "peak resident memory in KiB, " << before << " at the start";
            EXPECT_LT(longestPause, longestPauseMs) << "the longest the program did not answer, in ms";
        }

        for (const char *which : {"1", "2"}) {
            sent << QString::fromLatin1(session) + u' ' + QString::fromLatin1(which);
            pop3.deliver(account, mail(sent.last().toLatin1(), "\r\nTexte.\r\n"));
        }
        redirect.reset();
        redirect = std::make_unique<PortRedirect>(QMap<quint16, quint16>{{110, pop3.plainPort()}});
        QElapsedTimer honest;
        honest.start();
        releveTakesTheRest(sent);
        EXPECT_LT(honest.elapsed(), atOnceMs) << "ms from the click to the end of the honest collection";
        EXPECT_EQ(redirect->requestedPorts(), QList<quint16>({110}));
    }
}

} // namespace
