// Paths a person takes through the program's own windows, from the main window to what the private mail servers
// receive and what the files say.
#include "app_fixture.h"
#include "key_folder.h"
#include "resident_memory.h"
#include "widget_driving.h"

#include "addressbook/gestionphone.h"
#include "app/window1.h"
#include "composer/message_window_wr.h"
#include "engine/gestionmail.h"
#include "engine/prefs_file.h"
#include "engine/userfolder.h"
#include "platform/files.h"
#include "platform/server_text.h"
#include "platform/smtpreply.h"
#include "platform/testing/answeringpeer.h"
#include "platform/testing/mailoracle.h"
#include "platform/testing/pop3relay.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/portredirect.h"
#include "platform/testing/smtptestserver.h"
#include "platform/testing/testsupport.h"
#include "prefs/preferences.h"
#include "shell/qt_ui_services.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"
#include "windows/body_field.h"
#include "windows/classeur_window.h"
#include "windows/message_view.h"
#include "windows/message_window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <vector>

#include <sys/resource.h>

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Kind = RecordingUiServices::Kind;

// What the program does takes seconds; a 20 MB letter through the servers takes tens of them on a machine busy
// several times over.
bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 120000);
}

template <typename T = QWidget>
T &child(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        throw std::runtime_error(std::string("no control ") + name);
    return *found;
}

class UserPaths : public AppTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(smtp.isValid() && pop3.isValid()) << "the mail test servers are not running";
        app.setWindowFactory(nullptr);
        start();
        redirect = std::make_unique<PortRedirect>(
            QMap<quint16, quint16>{{25, smtp.port(SmtpTestServer::Kind::Plain)}, {110, pop3.plainPort()}});
        account = pop3.createAccount();
        setUpAccount();
    }

    // The account's settings, as the Preferences window would store them.
    void setUpAccount()
    {
        gestionmail &engine = *app.fgestion;
        engine.fPrefSMTPserveur = engine.fPrefPOPserveur = QString::fromLatin1(SmtpTestServer::kHostName);
        engine.fPrefPOPuser = account.user;
        engine.fPrefPOPpassword = account.password;
        engine.fPrefemail = QStringLiteral("cabinet@example.org");
    }

    // Quits and starts again, as the user does, on the same user folder.
    void restart()
    {
        app.Event_Close();
        for (QWidget *window : QApplication::topLevelWidgets())
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        startFirstTime();
    }

    // The program's window on that folder, opened from the "Classeurs" menu.
    ClasseurWindow &folderWindow(const char *menuItem, int folder)
    {
        zeltest::chooseMenuItem(mainWindow(), menuItem);
        auto *window = dynamic_cast<ClasseurWindow *>(app.fgestion->fclasseurwindow[folder]);
        if (!window)
            throw std::runtime_error(std::string("no window for ") + menuItem);
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return *window;
    }

    // Each row of a folder window as its read mark, correspondent, attachment count and subject.
    static QStringList rows(ClasseurWindow &window)
    {
        QStringList texts;
        for (int row = 0; row < window.ListBox1()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *item = window.ListBox1()->topLevelItem(row);
            texts << QStringList{item->text(0), item->text(1), item->text(4), item->text(5)}.join(u'|');
        }
        return texts;
    }

    Window1 &mainWindow() const { return *Window1::existing(); }

    // A new composer, opened from the main window's "Nouveau" button.
    QWidget &newComposer()
    {
        zeltest::click(child<QPushButton>(mainWindow(), "BevelNouveau"));
        QWidget *composer = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->objectName() == QLatin1String("MessageWindowWR"))
                    composer = window;
            return composer != nullptr;
        }));
        if (!composer)
            throw std::runtime_error("no composer opened");
        return *composer;
    }

    // A second composer, opened with "Nouveau" while the first stays open.
    QWidget &newComposerBeside(QWidget &open)
    {
        zeltest::click(child<QPushButton>(mainWindow(), "BevelNouveau"));
        QWidget *composer = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window != &open && window->isVisible() && window->objectName() == QLatin1String("MessageWindowWR"))
                    composer = window;
            return composer != nullptr;
        }));
        if (!composer)
            throw std::runtime_error("no second composer opened");
        return *composer;
    }

    // Adds a contact in the address book that the composer opens, and chooses it as the one "À:" recipient, found
    // by its name among the others.
    void address(QWidget &composer, const QString &name, const QString &email)
    {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto *book = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(book, nullptr);
            zeltest::type(child(*book, "FieldNom"), name);
            zeltest::type(child(*book, "FieldEmail"), email);
            zeltest::click(child<QPushButton>(*book, "addcorresp"));
            zeltest::type(child(*book, "FieldNom"), name);
            zeltest::selectRows(child<QTreeWidget>(*book, "ListBox1"), {0});
            zeltest::click(child<QPushButton>(*book, "ToButton"));
            zeltest::click(child<QPushButton>(*book, "PushButton1"));
            chosen = true;
        });
        zeltest::click(child<QPushButton>(composer, "BevelButton2"));
        ASSERT_TRUE(chosen);
    }

    // A message in clear written in a new composer to one new contact and queued with OK; its id.
    QString queueInClear(const QString &contact, const QString &email, const QString &subject, const QString &body = {})
    {
        QWidget &composer = newComposer();
        address(composer, contact, email);
        zeltest::type(child(composer, "SubjectField"), subject);
        zeltest::type(child(composer, "messagefield"), body);
        ui.questionAnswers = {true}; // in clear: confirmed
        const QString id = dynamic_cast<MessageWindowWR &>(composer).messageId();
        zeltest::click(child<QPushButton>(composer, "SendButton"));
        EXPECT_EQ(folderOf(id), "Sortie");
        return id;
    }

    QString folderOf(const QString &id) const
    {
        return qtest::sqliteCli(userFolder() + "/toc2.rdb", "select group_concat(classeur) from messages where dossier='"
                                                                + id + "'");
    }

    // Runs the program until it ends, as the user's quit ends it: its exit code, or 1 when it has not ended in a
    // minute.
    static int runUntilItEnds()
    {
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        fallback.start(60000);
        return App::exec();
    }

    // Each road out of the program, as the user takes it.
    struct QuitRoad
    {
        const char *name;
        std::function<void()> quit;
    };
    std::vector<QuitRoad> quitRoads()
    {
        return {
            {"Ctrl+Q",
             [this] {
                 mainWindow().activateWindow();
                 QApplication::setActiveWindow(&mainWindow());
                 QTest::keyClick(&mainWindow(), Qt::Key_Q, Qt::ControlModifier);
             }},
            {"Quitter", [this] { zeltest::chooseMenuItem(mainWindow(), "FileQuit"); }},
            {"main window's close box", [this] { mainWindow().close(); }},
            {"platform's quit", [] { QCoreApplication::quit(); }},
        };
    }

    // Clicks "Envoi" and waits for the run to end.
    void send()
    {
        zeltest::click(child<QPushButton>(mainWindow(), "BevelButton2"));
        ASSERT_TRUE(waitUntil([&] { return !app.fgestion->fsmtp->fSendnProgress; }));
    }

    // Clicks "Relève" and waits until the run has taken every message off the server.
    void releve()
    {
        zeltest::click(child<QPushButton>(mainWindow(), "BevelButton1"));
        ASSERT_TRUE(
            waitUntil([&] { return !app.fgestion->fpop->fReceiveInProgress && pop3.mailbox(account).isEmpty(); }));
    }

    SmtpTestServer smtp{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    Pop3TestServer pop3{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    Pop3TestServer::Account account;
    std::unique_ptr<PortRedirect> redirect;
};

// The attachments of a message in clear are read when it goes, from where the user chose them: one moved away
// meanwhile holds the message back, said in French, instead of a report going out without its document.
TEST_F(UserPaths, AnAttachmentGoneBeforeTheSendHoldsTheMessageBack)
{
    gestionmail &engine = *app.fgestion;
    engine.fPrefexpeimmediate = false;
    const QString recipient = SmtpTestServer::uniqueName("labo");
    const QByteArray report = "%PDF-1.4 compte rendu\n";
    const QString attachment = home() + QString::fromUtf8("/Bilan sanguin.pdf");
    {
        QFile file(attachment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(report) == report.size());
    }

    QWidget &composer = newComposer();
    address(composer, "Labo", recipient + "@example.org");
    zeltest::type(child(composer, "SubjectField"), QString::fromUtf8("Bilan de Mme Lefèvre"));
    zeltest::type(child(composer, "messagefield"), QStringLiteral("Ci-joint le bilan."));
    ui.chosenPaths = {attachment};
    zeltest::click(child<QPushButton>(composer, "BevelButton1"));
    ui.questionAnswers = {true}; // in clear: confirmed
    const QString id = dynamic_cast<MessageWindowWR &>(composer).messageId();
    zeltest::click(child<QPushButton>(composer, "SendButton"));
    ASSERT_EQ(folderOf(id), "Sortie");

    // The user tidies the folder before sending.
    const QString moved = home() + "/ailleurs.pdf";
    ASSERT_TRUE(QFile::rename(attachment, moved));
    const int boxes = ui.count(Kind::MessageBox);
    send();
    EXPECT_EQ(smtp.delivered(recipient).size(), 0);
    EXPECT_EQ(folderOf(id), "Sortie");
    const QStringList told = ui.texts(Kind::MessageBox).mid(boxes);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QString::fromUtf8("« Bilan de Mme Lefèvre » n'a pas été envoyé")) &&
                told[0].contains(QString::fromUtf8("la pièce jointe « Bilan sanguin.pdf » est introuvable")))
        << qPrintable(told[0]);

    // Put back, it goes with the next "Envoi", document included.
    ASSERT_TRUE(QFile::rename(moved, attachment));
    send();
    EXPECT_EQ(ui.texts(Kind::MessageBox).mid(boxes + 1), QStringList());
    EXPECT_EQ(folderOf(id), "Envoye");
    const auto delivered = smtp.delivered(recipient);
    ASSERT_EQ(delivered.size(), 1);
    const ParsedMail mail = parseMail(delivered[0].message);
    ASSERT_EQ(mail.parts.size(), 2);
    EXPECT_EQ(mail.parts[1].filename, QString::fromUtf8("Bilan sanguin.pdf"));
    EXPECT_EQ(mail.parts[1].payload, report);
}

// A send run killed once the server had the message and its directory had moved to "Envoye", before its index row
// followed: after a restart, "Envoi" lists it as sent, without sending it again or asking the user to rewrite it.
TEST_F(UserPaths, AMessageMovedBeforeItsRowFollowedIsListedAsSent)
{
    gestionmail &engine = *app.fgestion;
    engine.fPrefexpeimmediate = false;
    const QString recipient = SmtpTestServer::uniqueName("cardio");
    const QString id =
        queueInClear("Cardio", recipient + "@example.org", "ECG de M. Roux", QString::fromUtf8("Tracé normal."));

    // What the killed run left.
    ASSERT_TRUE(QDir().rename(userFolder() + "/Sortie/" + id, userFolder() + "/Envoye/" + id));
    restart();
    setUpAccount();
    const int boxes = ui.count(Kind::MessageBox);
    send();

    EXPECT_EQ(ui.texts(Kind::MessageBox).mid(boxes), QStringList());
    EXPECT_EQ(smtp.delivered(recipient).size(), 0);
    EXPECT_EQ(folderOf(id), "Envoye");
    EXPECT_EQ(rows(folderWindow("ClasseursEnvoyés", userfolder::kSent)),
              QStringList{QStringLiteral("|%1@example.org||ECG de M. Roux").arg(recipient)});
}

// A message queued with OK whose index row a power cut lost (the files were on the disk, the row was not yet): the
// next start lists it in "Sortie" again, and "Envoi" sends it once.
TEST_F(UserPaths, AQueuedMessageWhoseRowWasLostIsListedAndSentAfterARestart)
{
    gestionmail &engine = *app.fgestion;
    engine.fPrefexpeimmediate = false;
    const QString recipient = SmtpTestServer::uniqueName("ortho");
    const QString id = queueInClear("Ortho", recipient + "@example.org", "Bilan orthophonique");

    app.Event_Close();
    qtest::sqliteCli(userFolder() + "/toc2.rdb", "delete from messages where dossier='" + id + "'");
    restart();
    setUpAccount();

    EXPECT_EQ(rows(folderWindow("ClasseursSortie", userfolder::kOutbox)),
              QStringList{QStringLiteral("|%1@example.org||Bilan orthophonique").arg(recipient)});
    const int boxes = ui.count(Kind::MessageBox);
    send();
    EXPECT_EQ(ui.texts(Kind::MessageBox).mid(boxes), QStringList());
    EXPECT_EQ(smtp.delivered(recipient).size(), 1);
    EXPECT_EQ(folderOf(id), "Envoye");
}

// Every file write refused, as on a full disk, from the click on "Envoi": the run stops, said in French, without
// blaming the messages; with room again the next "Envoi" sends each once.
TEST_F(UserPaths, AFullDiskStopsTheSendAndTheNextOneSendsEachMessageOnce)
{
    gestionmail &engine = *app.fgestion;
    engine.fPrefexpeimmediate = false;
    const QString recipient = SmtpTestServer::uniqueName("dermato");
    const QStringList ids = {queueInClear("Dermato", recipient + "@example.org", "Biopsie de Mme Petit"),
                             queueInClear("Dermato", recipient + "@example.org", "Biopsie de M. Blanc")};

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t room = limit.rlim_cur;
    limit.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int boxes = ui.count(Kind::MessageBox);
    send();
    limit.rlim_cur = room;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    const QStringList told = ui.texts(Kind::MessageBox).mid(boxes);
    ASSERT_EQ(told.size(), 1) << qPrintable(told.join("\n--\n"));
    EXPECT_TRUE(told[0].contains(QString::fromUtf8("disque plein")) && !told[0].contains("supprimez"))
        << qPrintable(told[0]);
    EXPECT_EQ(smtp.delivered(recipient).size(), 0);
    for (const QString &id : ids)
        EXPECT_EQ(folderOf(id), "Sortie");

    send();
    EXPECT_EQ(ui.texts(Kind::MessageBox).mid(boxes + 1), QStringList());
    EXPECT_EQ(smtp.delivered(recipient).size(), 2);
    for (const QString &id : ids)
        EXPECT_EQ(folderOf(id), "Envoye");
}

// A new user who has not given the sending server yet: "Envoi" says so at once, and the message goes once it is given.
TEST_F(UserPaths, WithoutASendingServerEnvoiSaysWhereToGiveIt)
{
    gestionmail &engine = *app.fgestion;
    engine.fPrefexpeimmediate = false;
    engine.fPrefSMTPserveur.clear();
    const QString recipient = SmtpTestServer::uniqueName("kine");
    const QString id = queueInClear(QString::fromUtf8("Kiné"), recipient + "@example.org", "Ordonnance");

    const int boxes = ui.count(Kind::MessageBox);
    QElapsedTimer clock;
    clock.start();
    send();
    EXPECT_LT(clock.elapsed(), 5000);
    const QStringList told = ui.texts(Kind::MessageBox).mid(boxes);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QString::fromUtf8("Envoi impossible : aucun serveur d'envoi (SMTP) n'est indiqué ; "
                                                     "indiquez-le dans les Préférences.")))
        << qPrintable(told[0]);
    EXPECT_EQ(folderOf(id), "Sortie");

    setUpAccount();
    send();
    EXPECT_EQ(ui.texts(Kind::MessageBox).mid(boxes + 1), QStringList());
    EXPECT_EQ(smtp.delivered(recipient).size(), 1);
    EXPECT_EQ(folderOf(id), "Envoye");
}

// A server that refuses the sender with the longest reply the program reads (1,000 lines of 65,000 characters): the
// desktop's box tells the start of it at once, the program keeps little of it meanwhile, and the letter stays in
// "Sortie"; the next "Envoi", to a server that takes it, sends it.
TEST_F(UserPaths, AnOverlongRefusalIsToldShortAndTheLetterStays)
{
    app.fgestion->fPrefexpeimmediate = false;
    const QString recipient = SmtpTestServer::uniqueName("cardio");
    const QString id = queueInClear("Cardio", recipient + "@example.org", "ECG de M. Morel");
    const auto padded = [](QByteArray start) { return start + QByteArray(65'000 - start.size(), 'x') + "\r\n"; };
    const QByteArray refused = "550-5.7.1 <cabinet@example.org>: Sender address rejected: Access denied ";
    AnsweringPeer refusing("220 peer ESMTP\r\n",
                           {"250 peer\r\n", padded("550 5.7.1 "), "250 2.0.0 OK\r\n", "221 2.0.0 Bye\r\n"});
    ASSERT_TRUE(refusing.isListening());
    refusing.lengthenAnswer(1, padded(refused), kMaxSmtpReplyLines - 1);
    redirect.reset();
    redirect = std::make_unique<PortRedirect>(QMap<quint16, quint16>{{25, refusing.port()}});

    // The desktop's own box, closed with its button once it shows.
    QtUiServices desktop;
    ui.boxesShownOn = &desktop;
    QStringList boxes;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible()) {
            boxes << box->text();
            zeltest::click(*box->button(QMessageBox::Ok));
        }
    });
    user.start(20);
    const std::size_t before = residentKib("VmRSS");
    ASSERT_TRUE(resetResidentPeak());
    QElapsedTimer clock;
    clock.start();
    zeltest::click(child<QPushButton>(mainWindow(), "BevelButton2"));
    // In an event loop of its own, as the program runs, so that the reply comes as fast as the program takes it.
    ASSERT_TRUE(QSignalSpy(app.fgestion->fsmtp.get(), &smtp::runEnded).wait(60000));
    const qint64 elapsed = clock.elapsed();
    const std::size_t peak = residentKib("VmHWM");
    user.stop();
    ui.boxesShownOn = nullptr;

    ASSERT_EQ(boxes.size(), 1);
    const QString line = QString::fromLatin1(refused) + QString(servertext::kReadableChars - refused.size(), u'x')
                         + QString::fromUtf8("…");
    EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("Réponse du serveur :\n") + (line + "\n").repeated(5)
                                  + QString::fromUtf8("…\n\nLe message reste dans le classeur « Sortie »")))
        << qPrintable(boxes[0].left(2000));
    EXPECT_LT(boxes[0].size(), 2000);
    EXPECT_LT(qint64(peak) - qint64(before), 16 << 10) << "grew from " << before << " KiB to " << peak << " KiB";
    RecordProperty("resident_kib_before", std::to_string(before));
    RecordProperty("resident_kib_peak", std::to_string(peak));
    RecordProperty("run_and_box_ms", std::to_string(elapsed));
    EXPECT_TRUE(waitUntil([&] { return refusing.heard().endsWith("RSET\r\nQUIT\r\n"); }))
        << refusing.heard().right(200).constData();
    EXPECT_EQ(folderOf(id), "Sortie");
    EXPECT_EQ(smtp.delivered(recipient).size(), 0);

    redirect.reset();
    redirect = std::make_unique<PortRedirect>(QMap<quint16, quint16>{{25, smtp.port(SmtpTestServer::Kind::Plain)}});
    restart();
    setUpAccount();
    const int told = ui.count(Kind::MessageBox);
    send();
    EXPECT_EQ(ui.texts(Kind::MessageBox).mid(told), QStringList());
    EXPECT_EQ(smtp.delivered(recipient).size(), 1);
    EXPECT_EQ(folderOf(id), "Envoye");
}

// Two composers open side by side, the first with a 20 MB scan attached; each OK queues its own message, and after
// the program is quit and started again one "Envoi" delivers both, once each, with the scan byte for byte.
TEST_F(UserPaths, TwoComposersAtOnceAndALargeAttachment)
{
    gestionmail &engine = *app.fgestion;
    engine.fPrefexpeimmediate = false;
    const QString recipient = SmtpTestServer::uniqueName("radio");
    QByteArray scan(20 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < scan.size(); ++i)
        scan[i] = char((i * 7919) >> 3);
    const QString scanPath = home() + "/scanner IRM.pdf";
    {
        QFile file(scanPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(scan) == scan.size());
    }

    QWidget &first = newComposer();
    address(first, "Radio", recipient + "@example.org");
    zeltest::type(child(first, "SubjectField"), QStringLiteral("IRM de Mme Faure"));
    ui.chosenPaths = {scanPath};
    zeltest::click(child<QPushButton>(first, "BevelButton1"));
    QWidget &second = newComposerBeside(first);
    address(second, "Radio", recipient + "@example.org");
    zeltest::type(child(second, "SubjectField"), QStringLiteral("Rendez-vous de M. Roux"));
    zeltest::type(child(second, "messagefield"), QStringLiteral("Mardi 9 h."));
    zeltest::type(child(first, "messagefield"), QStringLiteral("IRM ci-jointe."));
    const QString firstId = dynamic_cast<MessageWindowWR &>(first).messageId();
    const QString secondId = dynamic_cast<MessageWindowWR &>(second).messageId();
    ASSERT_NE(firstId, secondId);
    ui.questionAnswers = {true, true}; // in clear: confirmed
    zeltest::click(child<QPushButton>(second, "SendButton"));
    zeltest::click(child<QPushButton>(first, "SendButton"));
    restart();
    setUpAccount();
    const int boxes = ui.count(Kind::MessageBox);
    send();

    EXPECT_EQ(ui.texts(Kind::MessageBox).mid(boxes), QStringList());
    EXPECT_EQ(folderOf(firstId), "Envoye");
    EXPECT_EQ(folderOf(secondId), "Envoye");
    const auto delivered = smtp.delivered(recipient);
    ASSERT_EQ(delivered.size(), 2);
    QMap<QString, ParsedMail> bySubject;
    for (const auto &delivery : delivered) {
        const ParsedMail mail = parseMail(delivery.message);
        bySubject.insert(mail.subject, mail);
    }
    ASSERT_EQ(bySubject.keys(), QStringList({"IRM de Mme Faure", "Rendez-vous de M. Roux"}));
    const ParsedMail &irm = bySubject["IRM de Mme Faure"];
    ASSERT_EQ(irm.parts.size(), 2);
    // Each text after its patient header.
    EXPECT_TRUE(irm.parts[0].payload.contains("IRM ci-jointe.")) << irm.parts[0].payload.toStdString();
    EXPECT_EQ(irm.parts[1].filename, "scanner IRM.pdf");
    EXPECT_TRUE(irm.parts[1].payload == scan);
    EXPECT_TRUE(bySubject["Rendez-vous de M. Roux"].parts.value(0).payload.contains("Mardi 9 h."));
}

// A server that takes the last deletion and then never answers QUIT, keeping the line open: once it has been silent
// too long the run ends, said in French, with the line closed; the "Relève" clicked meanwhile then runs and finds the
// messages stored already, which the server then lets go without their being stored twice; "Envoi" sends.
TEST_F(UserPaths, AQuitNeverAnsweredEndsTheRunAndCollectingAndSendingGoOn)
{
    gestionmail &engine = *app.fgestion;
    engine.fPrefexpeimmediate = false;
    const QString recipient = SmtpTestServer::uniqueName("radio");
    const QString id = queueInClear("Radio", recipient + "@example.org", "Radio du genou");
    const QStringList subjects{"Bilan 1", "Bilan 2", "Bilan 3"};
    for (const QString &subject : subjects)
        pop3.deliver(account, "From: Laboratoire <labo@example.org>\r\nSubject: " + subject.toLatin1()
                                  + "\r\nDate: Mon, 5 Mar 2012 09:30:00 +0100\r\n\r\nBilan normal.\r\n");
    Pop3Relay relay(pop3.plainPort());
    relay.withhold("QUIT");
    redirect.reset(); // one redirect at a time: the old one's end would undo the new one
    redirect = std::make_unique<PortRedirect>(
        QMap<quint16, quint16>{{25, smtp.port(SmtpTestServer::Kind::Plain)}, {110, relay.port()}});
    // Long enough for every reply that does come, on a machine busy several times over; the QUIT kept unanswered
    // still waits it out.
    engine.fpop->idleTimeoutMs = 10000;
    QStringList endings; // the status line as each run ends
    QObject::connect(engine.fpop.get(), &POP3Socket::disconnected, &relay,
                     [&] { endings << mainWindow().findChild<QLabel *>("status")->text(); });

    zeltest::click(child<QPushButton>(mainWindow(), "BevelButton1"));
    ASSERT_TRUE(waitUntil([&] { return relay.faultReached(); }));
    zeltest::click(child<QPushButton>(mainWindow(), "BevelButton1"));
    ASSERT_TRUE(waitUntil([&] { return endings.size() == 2; }));

    EXPECT_EQ(endings, QStringList({QString::fromUtf8("Erreur POP : le serveur smtp.zelmora.test ne répond pas (délai "
                                                      "dépassé)"),
                                    QString()}));
    ASSERT_EQ(relay.sessions().size(), 2);
    const QStringList second = relay.sessions()[1];
    EXPECT_EQ(second.mid(second.indexOf("UIDL") + 1), QStringList({"DELE 3", "DELE 2", "DELE 1", "QUIT"}));
    EXPECT_TRUE(pop3.mailbox(account).isEmpty());
    QStringList stored = qtest::sqliteCli(userFolder() + "/toc2.rdb",
                                          "select subject from messages where classeur='Entree'").split(u'\n');
    stored.sort();
    EXPECT_EQ(stored, subjects);
    EXPECT_FALSE(engine.fpop->sessionOpen());

    send();
    EXPECT_EQ(smtp.delivered(recipient).size(), 1);
    EXPECT_EQ(folderOf(id), "Envoye");
}

// The program quit while the server takes a letter, on each road out, with a letter half written in a composer and
// two more queued behind: the question about the half-written one comes first; then the status line says what the
// program waits for, the server's answer moves the letter to "Envoye", and the program ends without sending the
// others. After a restart, "Envoi" sends those two, and every letter has reached the server once.
TEST_F(UserPaths, QuittingWhileTheServerTakesALetterDeliversEachLetterOnce)
{
    for (const QuitRoad &road : quitRoads()) {
        SCOPED_TRACE(road.name);
        app.fgestion->fPrefexpeimmediate = false;
        const QString slow = SmtpTestServer::uniqueName(SmtpTestServer::kSlowPrefix);
        const QString behind = SmtpTestServer::uniqueName("suivant");
        const QString letter = queueInClear("Lent " + slow, slow + "@example.org", "Bilan de Mme Roux");
        const QStringList waiting{queueInClear("Suivant " + behind, behind + "@example.org", "Bilan de M. Blanc"),
                                  queueInClear("Suivant " + behind, behind + "@example.org", "Bilan de Mme Petit")};
        zeltest::type(child(newComposer(), "messagefield"), QStringLiteral("Cher confrère,"));
        const int questions = ui.count(Kind::Question);
        const int boxes = ui.count(Kind::MessageBox);

        zeltest::click(child<QPushButton>(mainWindow(), "BevelButton2"));
        ASSERT_TRUE(waitUntil([&] { return smtp.delivered(slow).size() == 1; })) << "the server holds the letter";
        QString whileWaiting;
        QTimer::singleShot(0, [&] {
            road.quit();
            whileWaiting = mainWindow().findChild<QLabel *>("status")->text();
            EXPECT_TRUE(smtp.answer(slow));
        });
        EXPECT_EQ(runUntilItEnds(), 0);

        EXPECT_EQ(ui.texts(Kind::Question).mid(questions),
                  QStringList{QString::fromUtf8("Des messages en cours de rédaction n'ont pas été envoyés.")});
        EXPECT_EQ(whileWaiting, QString::fromUtf8("Fin de l'envoi en cours…"));
        EXPECT_EQ(ui.texts(Kind::MessageBox).mid(boxes), QStringList());
        EXPECT_EQ(folderOf(letter), "Envoye");
        for (const QString &id : waiting)
            EXPECT_EQ(folderOf(id), "Sortie");
        EXPECT_EQ(smtp.delivered(behind).size(), 0);

        restart();
        setUpAccount();
        const int startupBoxes = ui.count(Kind::MessageBox);
        send();
        EXPECT_EQ(ui.texts(Kind::MessageBox).mid(startupBoxes), QStringList());
        EXPECT_EQ(smtp.delivered(slow).size(), 1);
        EXPECT_EQ(smtp.delivered(behind).size(), 2);
        for (const QString &id : waiting)
            EXPECT_EQ(folderOf(id), "Envoye");
    }
}

// While the program waits at quit for a transfer to end, its windows stay usable. A letter begun then, on every
// road to a composer, or typed into a composer already open, even one whose text the user agreed to lose, is asked
// about before the program ends, during either wait: "Annuler" keeps the program and the letter, and the next quit
// asks again.
TEST_F(UserPaths, ALetterTypedWhileTheQuitWaitsIsAskedAboutBeforeTheProgramEnds)
{
    gestionmail &engine = *app.fgestion;
    engine.fPrefexpeimmediate = false;
    // A letter to reply to.
    pop3.deliver(account, "From: Laboratoire <labo@example.org>\r\nSubject: Bilan\r\n\r\nBilan normal.\r\n");
    releve();

    struct Wait
    {
        const char *status;
        // Starts a transfer that quitting waits for; what lets it end.
        std::function<std::function<void()>()> begin;
    };
    std::unique_ptr<Pop3Relay> relay;
    const Wait waits[] = {
        {"Fin de la relève en cours…",
         [&]() -> std::function<void()> {
             // A server that keeps QUIT unanswered, and then cuts the line.
             pop3.deliver(account, "From: Laboratoire <labo@example.org>\r\nSubject: Suite\r\n\r\nSuite.\r\n");
             relay = std::make_unique<Pop3Relay>(pop3.plainPort());
             relay->withhold("QUIT");
             redirect.reset();
             redirect = std::make_unique<PortRedirect>(
                 QMap<quint16, quint16>{{25, smtp.port(SmtpTestServer::Kind::Plain)}, {110, relay->port()}});
             zeltest::click(child<QPushButton>(mainWindow(), "BevelButton1"));
             EXPECT_TRUE(waitUntil([&] { return relay->faultReached(); }));
             return [&] { relay->cutLine(); };
         }},
        {"Fin de l'envoi en cours…",
         [&]() -> std::function<void()> {
             const QString slow = SmtpTestServer::uniqueName(SmtpTestServer::kSlowPrefix);
             queueInClear("Lent " + slow, slow + "@example.org", "Bilan de Mme Roux");
             zeltest::click(child<QPushButton>(mainWindow(), "BevelButton2"));
             EXPECT_TRUE(waitUntil([&] { return smtp.delivered(slow).size() == 1; }));
             return [this, slow] { EXPECT_TRUE(smtp.answer(slow)); };
         }},
    };
    // The letter to reply to, in its reading window.
    const auto reader = [&]() -> QMainWindow & {
        ClasseurWindow &inbox = folderWindow("ClasseursEntrée", userfolder::kInbox);
        zeltest::doubleClickRow(*inbox.ListBox1(), 0);
        const int slot = app.fgestion->GetMessageWindowForID(inbox.ListBox1()->topLevelItem(0)->text(6));
        auto *window = dynamic_cast<MessageWindow *>(slot >= 1 ? app.fgestion->fmessagewindow[slot] : nullptr);
        if (!window)
            throw std::runtime_error("no reading window");
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return *window;
    };
    const auto press = [](QWidget &window, Qt::Key key) {
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QTest::keyClick(&window, key, Qt::ControlModifier);
    };
    struct Road
    {
        const char *name;
        // A composer open before the quit, empty or with a text that quitting asks about.
        bool openBefore;
        QString typedBefore;
        // Opens a composer while the program waits.
        std::function<void()> open;
    };
    const Road roads[] = {
        {"Nouveau", false, {}, [&] { zeltest::click(child<QPushButton>(mainWindow(), "BevelNouveau")); }},
        {"NouveauMessage", false, {}, [&] { zeltest::chooseMenuItem(mainWindow(), "NouveauMessage"); }},
        {"Ctrl+N", false, {}, [&] { press(mainWindow(), Qt::Key_N); }},
        {"Répondre…", false, {}, [&] { zeltest::chooseMenuItem(reader(), "replytosender"); }},
        {"Ctrl+R", false, {}, [&] { press(reader(), Qt::Key_R); }},
        {"a composer open and empty", true, {}, {}},
        {"a letter the user agreed to lose", true, QStringLiteral("Cher confrère, "), {}},
    };
    const QString quitQuestion = QString::fromUtf8("Des messages en cours de rédaction n'ont pas été envoyés.");
    const auto composers = [] {
        QSet<QWidget *> open;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->objectName() == QLatin1String("MessageWindowWR"))
                open << window;
        return open;
    };
    for (const Wait &wait : waits) {
        for (const Road &road : roads) {
            SCOPED_TRACE(std::string(wait.status) + ", " + road.name);
            const std::function<void()> release = wait.begin();
            QPointer<QWidget> composer = road.openBefore ? &newComposer() : nullptr;
            if (composer)
                zeltest::type(child(*composer, "messagefield"), road.typedBefore);
            const bool agreed = !road.typedBefore.isEmpty();
            const int questions = ui.count(Kind::Question);
            // Quitting (when asked at once: agreed), then at the end of the wait: "Annuler", then the next quit.
            ui.questionAnswers = agreed ? QList<bool>{true, false, true} : QList<bool>{false, true};

            QTimer::singleShot(0, [&] {
                press(mainWindow(), Qt::Key_Q);
                EXPECT_EQ(mainWindow().findChild<QLabel *>("status")->text(), QString::fromUtf8(wait.status));
                if (!composer) {
                    const QSet<QWidget *> before = composers();
                    road.open();
                    const QSet<QWidget *> opened = composers() - before;
                    ASSERT_EQ(opened.size(), 1) << "no composer opened";
                    composer = *opened.begin();
                }
                zeltest::type(child(*composer, "messagefield"), QStringLiteral("merci pour ce bilan."));
                release();
            });
            // The program asks at the end of the wait, and goes on with the letter when the user keeps it.
            bool kept = false;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (kept || ui.count(Kind::Question) != questions + (agreed ? 2 : 1))
                    return;
                kept = true;
                ASSERT_TRUE(composer && composer->isVisible());
                EXPECT_TRUE(child<QPlainTextEdit>(*composer, "messagefield").toPlainText().contains(
                    QStringLiteral("merci pour ce bilan.")));
                press(mainWindow(), Qt::Key_Q);
            });
            watch.start(10);
            EXPECT_EQ(runUntilItEnds(), 0);

            EXPECT_TRUE(kept);
            EXPECT_EQ(ui.texts(Kind::Question).mid(questions),
                      QStringList(agreed ? 3 : 2, quitQuestion));
            restart();
            setUpAccount();
            app.fgestion->fPrefexpeimmediate = false;
            // Message ids rest on the clock to the second, and their counter starts again with the program.
            const qint64 second = QDateTime::currentSecsSinceEpoch();
            EXPECT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() != second; }, 1500));
        }
    }
}

// A server that keeps the letter and never answers holds the quit up for a while only: the program ends with the
// letter still in "Sortie", as nothing says it went, and the next "Envoi" sends it again.
TEST_F(UserPaths, AQuitWhileTheServerNeverAnswersEndsAfterAWhileWithTheLetterInSortie)
{
    app.fgestion->fPrefexpeimmediate = false;
    const QString slow = SmtpTestServer::uniqueName(SmtpTestServer::kSlowPrefix);
    const QString letter = queueInClear("Muet", slow + "@example.org", "Bilan de Mme Roux");
    zeltest::click(child<QPushButton>(mainWindow(), "BevelButton2"));
    ASSERT_TRUE(waitUntil([&] { return smtp.delivered(slow).size() == 1; }));
    QTimer::singleShot(0, [&] { zeltest::chooseMenuItem(mainWindow(), "FileQuit"); });
    EXPECT_EQ(runUntilItEnds(), 0);
    EXPECT_EQ(folderOf(letter), "Sortie");

    ASSERT_TRUE(smtp.answer(slow));
    restart();
    setUpAccount();
    send();
    EXPECT_EQ(folderOf(letter), "Envoye");
    EXPECT_EQ(smtp.delivered(slow).size(), 2);
}

// The program quit during a delete of thousands of messages, on each road out, right after "Détruire": it ends
// between two slices of the delete, with most of the selection still in the inbox, and the next start lists every
// message once, in the folder where its directory is.
TEST_F(UserPaths, QuittingDuringALongDeleteEndsAtOnceAndTheNextStartListsEachMessageWhereItIs)
{
    // Mail of years, as collections left it.
    const QString inboxDir = app.fgestion->fclasseurs[userfolder::kInbox];
    for (int n = 0; n < 3000; ++n) {
        const QString dir = inboxDir + QStringLiteral("/20120305-100000-%1").arg(1000 + n);
        ASSERT_TRUE(QDir().mkdir(dir));
        ASSERT_EQ(files::createFile(dir + "/brut.txt", "From: Laboratoire <labo@example.org>\r\nSubject: Bilan "
                                                           + QByteArray::number(n) + "\r\n\r\nBilan\r\n"),
                  0);
        ASSERT_EQ(files::createFile(dir + "/corps.txt", "Bilan\r\n"), 0);
        ASSERT_TRUE(app.fgestion->Load1Message(userfolder::kInbox, dir));
    }
    const auto listed = [this](const char *folder) {
        return qtest::sqliteCli(userFolder() + "/toc2.rdb",
                                QStringLiteral("select dossier from messages where classeur='%1' order by dossier")
                                    .arg(QLatin1String(folder)))
            .split('\n', Qt::SkipEmptyParts);
    };
    const auto stored = [this](const char *folder) {
        return QDir(userFolder() + "/" + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    };
    for (const QuitRoad &road : quitRoads()) {
        SCOPED_TRACE(road.name);
        ClasseurWindow &inbox = folderWindow("ClasseursEntrée", userfolder::kInbox);
        const int selected = inbox.ListBox1()->topLevelItemCount();
        QTest::keyClick(inbox.ListBox1(), Qt::Key_A, Qt::ControlModifier);
        QTimer::singleShot(0, [&] {
            zeltest::chooseMenuItem(inbox, "messagedetruire");
            road.quit();
        });
        QElapsedTimer quitting;
        quitting.start();
        EXPECT_EQ(runUntilItEnds(), 0);
        RecordProperty(std::string(road.name) + " ms", static_cast<int>(quitting.elapsed()));

        restart();
        setUpAccount();
        EXPECT_GT(stored("Entree").size(), selected / 2) << "the delete went on after the quit";
        EXPECT_EQ(listed("Entree"), stored("Entree"));
        EXPECT_EQ(listed("Corbeille"), stored("Corbeille"));
        EXPECT_EQ(folderWindow("ClasseursEntrée", userfolder::kInbox).ListBox1()->topLevelItemCount(),
                  stored("Entree").size());
    }
}

// Mail as it comes: collected with "Relève", listed and read in the program's windows, one message deleted and
// the trash emptied, another left in the trash; after a restart, and after one that rebuilds a lost index,
// everything is as the user left it.
TEST_F(UserPaths, CollectedMailIsReadDeletedAndFoundAsLeftAfterARestart)
{
    pop3.deliver(account, "From: Laboratoire Bio <labo@example.org>\r\nSubject: =?iso-8859-1?Q?R=E9sultats_d'analyse?=\r\n"
                          "Date: Mon, 5 Mar 2012 09:30:00 +0100\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                          "Bilan normal. Acc\xe9l\xe9r\xe9.\r\n");
    pop3.deliver(account, "From: Radiologie <radio@example.org>\r\nSubject: Imagerie\r\n"
                          "Date: Mon, 5 Mar 2012 10:30:00 +0100\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\n"
                          "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                          "Voir pi=C3=A8ce jointe.\r\n--XYZ\r\nContent-Type: application/pdf\r\n"
                          "Content-Disposition: attachment;\r\n filename*=UTF-8''R%C3%A9sultat%20n%C2%B02.pdf\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--XYZ--\r\n");
    pop3.deliver(account, "From: H\xc3\xb4pital Nord <hopital@example.org>\r\nSubject: R\xc3\xa9sultat \xc3\xa9preuve\r\n"
                          "Date: Mon, 5 Mar 2012 11:30:00 +0100\r\n\r\nTexte brut.\r\n");
    releve();

    ClasseurWindow &inbox = folderWindow("ClasseursEntrée", userfolder::kInbox);
    const QString unread = QString::fromUtf8("•"), read = QString::fromUtf8("√");
    const QStringList collected = rows(inbox);
    ASSERT_EQ(collected.size(), 3);
    for (const QString &row : {unread + "|Laboratoire Bio||" + QString::fromUtf8("Résultats d'analyse"),
                               unread + "|Radiologie|1|Imagerie",
                               unread + QString::fromUtf8("|Hôpital Nord||Résultat épreuve")})
        EXPECT_TRUE(collected.contains(row)) << qPrintable(collected.join('\n'));

    // Read: the text and the attachment as sent.
    const int imagerie = collected.indexOf(unread + "|Radiologie|1|Imagerie");
    zeltest::doubleClickRow(*inbox.ListBox1(), imagerie);
    const QString imagerieId = inbox.ListBox1()->topLevelItem(imagerie)->text(6);
    const int slot = app.fgestion->GetMessageWindowForID(imagerieId);
    ASSERT_GE(slot, 1);
    auto *reader = dynamic_cast<MessageWindow *>(app.fgestion->fmessagewindow[slot]);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->HTMLViewer1()->toPlainText().startsWith("From: Radiologie <radio@example.org>\n"))
        << qPrintable(reader->HTMLViewer1()->toPlainText());
    EXPECT_TRUE(reader->HTMLViewer1()->toPlainText().contains(QString::fromUtf8("Voir pièce jointe.")));
    EXPECT_EQ(reader->StaticTextPJ()->toPlainText().trimmed(), QString::fromUtf8("Résultat n°2.pdf"));
    const QString attachments = app.fgestion->fclasseurs[userfolder::kInbox] + "/" + imagerieId + "/PJ";
    zeltest::click(*reader->PJButton());
    EXPECT_EQ(ui.texts(Kind::OpenUrl).value(0), QUrl::fromLocalFile(attachments).toString());
    QFile pdf(attachments + QString::fromUtf8("/Résultat n°2.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), "%PDF-1.4\n");
    reader->close();

    // Deleted from the inbox, then from the trash: gone from the store, into the system's Trash.
    inbox.activateWindow();
    QApplication::setActiveWindow(&inbox);
    const int hopital = rows(inbox).indexOf(unread + QString::fromUtf8("|Hôpital Nord||Résultat épreuve"));
    const QString hopitalId = inbox.ListBox1()->topLevelItem(hopital)->text(6);
    zeltest::selectRows(*inbox.ListBox1(), {hopital});
    zeltest::chooseMenuItem(inbox, "EditClear");
    ClasseurWindow &trash = folderWindow("ClasseursCorbeille", userfolder::kTrash);
    // The trash names who wrote it, as the inbox did.
    EXPECT_EQ(rows(trash), QStringList{unread + QString::fromUtf8("|Hôpital Nord||Résultat épreuve")});
    zeltest::selectRows(*trash.ListBox1(), {0});
    zeltest::chooseMenuItem(trash, "EditClear");
    EXPECT_EQ(trash.ListBox1()->topLevelItemCount(), 0);
    EXPECT_TRUE(QFileInfo(trashFiles() + "/" + hopitalId).isDir());
    // Another one left in the trash, where it keeps its author's name over restarts and a rebuilt index.
    inbox.activateWindow();
    QApplication::setActiveWindow(&inbox);
    const int labo = rows(inbox).indexOf(unread + "|Laboratoire Bio||" + QString::fromUtf8("Résultats d'analyse"));
    zeltest::selectRows(*inbox.ListBox1(), {labo});
    zeltest::chooseMenuItem(inbox, "messagedetruire");
    const QStringList trashed = rows(folderWindow("ClasseursCorbeille", userfolder::kTrash));
    EXPECT_EQ(trashed, QStringList{unread + "|Laboratoire Bio||" + QString::fromUtf8("Résultats d'analyse")});

    const QString left = qtest::sqliteCli(userFolder() + "/toc2.rdb",
                                          "select classeur, dest, subject, nbpj, statut from messages order by dossier");
    const QStringList shown = rows(folderWindow("ClasseursEntrée", userfolder::kInbox));
    EXPECT_EQ(shown, QStringList{read + "|Radiologie|1|Imagerie"});
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "index rebuilt" : "index kept");
        if (rebuilt)
            QFile::remove(userFolder() + "/toc2.rdb");
        restart();
        EXPECT_EQ(qtest::sqliteCli(userFolder() + "/toc2.rdb",
                                   "select classeur, dest, subject, nbpj, statut from messages order by dossier"),
                  left);
        QStringList again = rows(folderWindow("ClasseursEntrée", userfolder::kInbox));
        std::sort(again.begin(), again.end());
        QStringList expected = shown;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(again, expected);
        EXPECT_EQ(rows(folderWindow("ClasseursCorbeille", userfolder::kTrash)), trashed);
    }
}

// What a reading window shows of a letter's attachments, with the "PJ" cell of its folder's window and the index's
// count.
struct AttachmentsShown
{
    QString list; // the reading window's list; "%1" stands for the folder the documents were attached from
    QString cell; // the folder window's "PJ" cell; the index counts as many, 0 for an empty cell
    bool pjButton = false;
};

// A letter as the user has it when "Retraiter" is clicked.
struct RetraiterCase
{
    enum class Letter {
        Received, // network mail: the user's own letter to the account, collected
        ReceivedClear, // a laboratory's mail in clear
        Queued, // written and queued in "Sortie"
        Sent, // written, queued and sent: in "Envoye"
    };
    enum class Keys {
        Present,
        BackBeforeRetraiter, // away when the letter was collected, then put back
        StillAway, // away when the letter was collected, and still
    };

    const char *name;
    Letter letter;
    QStringList documents; // the files attached by the writer
    Keys keys;
    bool thrownAway; // moved to "Corbeille" before it is read
    AttachmentsShown before;
    AttachmentsShown after; // after "Retraiter", and after restarts with the index kept and rebuilt
    const char *text; // what the reading window shows of the text after "Retraiter"
};

void PrintTo(const RetraiterCase &c, std::ostream *os)
{
    *os << c.name;
}

const char kTwoDocuments[] = "%1/bilan 1.pdf\n%1/bilan 2.pdf";
const char kTwoDecrypted[] = "bilan 1.pdf , bilan 2.pdf ";

const RetraiterCase kRetraiterCases[] = {
    {"NetworkLetterWhoseKeysCameBack", RetraiterCase::Letter::Received, {"bilan 1.pdf", "bilan 2.pdf"},
     RetraiterCase::Keys::BackBeforeRetraiter, false, {}, {kTwoDecrypted, "2", true}, "Bilan ci-joint."},
    {"NetworkLetterWhoseKeysAreStillAway", RetraiterCase::Letter::Received, {"bilan 1.pdf", "bilan 2.pdf"},
     RetraiterCase::Keys::StillAway, false, {}, {}, "Ce message n'a pu être décrypté, Erreur : "},
    {"ClearLetter", RetraiterCase::Letter::ReceivedClear, {}, RetraiterCase::Keys::Present, false,
     {"cr.pdf ", "1", true}, {"cr.pdf ", "1", true}, "Compte rendu"},
    {"LetterInSortie", RetraiterCase::Letter::Queued, {"bilan 1.pdf", "bilan 2.pdf"}, RetraiterCase::Keys::Present,
     false, {kTwoDocuments, "2"}, {kTwoDocuments, "2"}, "Bilan ci-joint."},
    {"LetterInEnvoye", RetraiterCase::Letter::Sent, {"bilan 1.pdf", "bilan 2.pdf", "ecg.pdf", "radio.jpg"},
     RetraiterCase::Keys::Present, false, {"%1/bilan 1.pdf\n%1/bilan 2.pdf\n%1/ecg.pdf\n%1/radio.jpg", "4"},
     {"%1/bilan 1.pdf\n%1/bilan 2.pdf\n%1/ecg.pdf\n%1/radio.jpg", "4"}, "Bilan ci-joint."},
    {"WrittenLetterWithoutAttachments", RetraiterCase::Letter::Sent, {}, RetraiterCase::Keys::Present, false, {}, {},
     "Bilan ci-joint."},
    {"ReceivedLetterInCorbeille", RetraiterCase::Letter::Received, {"bilan 1.pdf", "bilan 2.pdf"},
     RetraiterCase::Keys::BackBeforeRetraiter, true, {}, {kTwoDecrypted, "2", true}, "Bilan ci-joint."},
    {"WrittenLetterInCorbeille", RetraiterCase::Letter::Sent, {"bilan 1.pdf", "bilan 2.pdf"},
     RetraiterCase::Keys::Present, true, {kTwoDocuments, "2"}, {kTwoDocuments, "2"}, "Bilan ci-joint."},
};

// "Retraiter" on letters of every kind, read as the user reads them: the folder window opened from the "Classeurs"
// menu, the reading window by a double click on the letter's row. The user's key folder holds the network's key
// and the user's own, so that letters to the network's addresses are encrypted with them.
class RetraiterPaths : public UserPaths, public ::testing::WithParamInterface<RetraiterCase>
{
protected:
    void SetUp() override
    {
        // Before the start, which chooses the user's key among them.
        const int year = QDate::currentDate().year();
        ASSERT_TRUE(QDir().mkpath(clefs()));
        for (const auto &[name, seed] : {std::pair{"Master", 1u}, std::pair{"cabinet", 2u}}) {
            for (const int y : {year, year + 1}) {
                ASSERT_TRUE(files::replaceWhole(
                    clefs() + QStringLiteral("/%1.%2").arg(name).arg(y - 1900),
                    QByteArray::fromStdString(zeltest::keyFileBytes({.name = name, .year = y, .lenkey = 1 << 18,
                                                                     .seed = seed}))));
            }
        }
        UserPaths::SetUp();
        app.fgestion->fPrefexpeimmediate = false;
        ASSERT_TRUE(QDir().mkpath(documents()));
    }

    QString clefs() const { return keyFolder() + "Clefs"; }
    QString documents() const { return home() + "/documents"; }

    // A letter to a network address written in a new composer, the documents attached, and queued with OK; its id.
    QString queueNetworkLetter(const QString &email, const QStringList &attached)
    {
        QWidget &composer = newComposer();
        address(composer, SmtpTestServer::uniqueName("confrere"), email);
        zeltest::type(child(composer, "SubjectField"), QStringLiteral("Bilan de Mme Roux"));
        zeltest::type(child(composer, "messagefield"), QStringLiteral("Bilan ci-joint."));
        for (const QString &name : attached) {
            const QString path = documents() + u'/' + name;
            EXPECT_TRUE(files::replaceWhole(path, "document " + name.toUtf8()));
            ui.chosenPaths = {path};
            zeltest::click(child<QPushButton>(composer, "BevelButton1"));
        }
        const QString id = dynamic_cast<MessageWindowWR &>(composer).messageId();
        zeltest::click(child<QPushButton>(composer, "SendButton"));
        EXPECT_EQ(folderOf(id), "Sortie");
        return id;
    }

    // The id of the one letter collected into "Entree".
    QString collected() const
    {
        return qtest::sqliteCli(userFolder() + "/toc2.rdb", "select dossier from messages where classeur='Entree'");
    }

    // The letter of the case, where the user has it: its folder and id.
    std::pair<int, QString> letter(const RetraiterCase &c)
    {
        using Letter = RetraiterCase::Letter;
        std::pair<int, QString> found;
        switch (c.letter) {
        case Letter::Received:
            queueNetworkLetter(account.user + "@zelvaron.test", c.documents);
            send();
            if (c.keys != RetraiterCase::Keys::Present) {
                EXPECT_TRUE(QDir().rename(clefs(), clefs() + QString::fromUtf8(" rangées")));
            }
            releve();
            found = {userfolder::kInbox, collected()};
            break;
        case Letter::ReceivedClear:
            pop3.deliver(account, "From: Laboratoire <labo@example.org>\r\nSubject: Bilan\r\nMIME-Version: 1.0\r\n"
                                  "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n"
                                  "--m\r\nContent-Type: text/plain\r\n\r\nCompte rendu\r\n"
                                  "--m\r\nContent-Type: application/pdf; name=\"cr.pdf\"\r\n"
                                  "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--m--\r\n");
            releve();
            found = {userfolder::kInbox, collected()};
            break;
        case Letter::Queued:
            found = {userfolder::kOutbox,
                     queueNetworkLetter(SmtpTestServer::uniqueName("confrere") + "@zelvaron.test", c.documents)};
            break;
        case Letter::Sent:
            found = {userfolder::kSent,
                     queueNetworkLetter(SmtpTestServer::uniqueName("confrere") + "@zelvaron.test", c.documents)};
            send();
            break;
        }
        EXPECT_EQ(folderOf(found.second), userfolder::folderName(found.first));
        if (c.thrownAway) {
            ClasseurWindow &folder = folderWindow(kFolderMenuItems[found.first], found.first);
            zeltest::selectRows(*folder.ListBox1(), {rowOf(folder, found.second)});
            zeltest::chooseMenuItem(folder, "EditClear");
            found.first = userfolder::kTrash;
            EXPECT_EQ(folderOf(found.second), "Corbeille");
        }
        return found;
    }

    static int rowOf(ClasseurWindow &folder, const QString &id)
    {
        for (int row = 0; row < folder.ListBox1()->topLevelItemCount(); ++row)
            if (folder.ListBox1()->topLevelItem(row)->text(folder.kcolid) == id)
                return row;
        return -1;
    }

    // The letter read as the user opens it: its folder's window from the menu, a double click on its row.
    std::pair<ClasseurWindow *, MessageWindow *> read(int folder, const QString &id)
    {
        ClasseurWindow &window = folderWindow(kFolderMenuItems[folder], folder);
        const int row = rowOf(window, id);
        EXPECT_GE(row, 0) << "no row for " << id.toStdString();
        if (row < 0)
            return {&window, nullptr};
        zeltest::doubleClickRow(*window.ListBox1(), row);
        const int slot = app.fgestion->GetMessageWindowForID(id);
        return {&window, slot < 1 ? nullptr : dynamic_cast<MessageWindow *>(app.fgestion->fmessagewindow[slot])};
    }

    void expectShown(ClasseurWindow &folder, MessageWindow &reader, const QString &id, const AttachmentsShown &expected)
    {
        EXPECT_EQ(reader.StaticTextPJ()->toPlainText(),
                  QString(expected.list).replace(QStringLiteral("%1"), documents()));
        EXPECT_EQ(reader.PJButton()->isVisible(), expected.pjButton);
        const int row = rowOf(folder, id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(folder.ListBox1()->topLevelItem(row)->text(4), expected.cell);
        EXPECT_EQ(qtest::sqliteCli(userFolder() + "/toc2.rdb", "select nbpj from messages where dossier='" + id + "'"),
                  expected.cell.isEmpty() ? "0" : expected.cell);
    }

    // Every entry under a message directory, files with a digest of their bytes.
    static QStringList contents(const QString &dir)
    {
        QStringList entries;
        QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QByteArray digest =
                QCryptographicHash::hash(files::readAll(path).value_or("?"), QCryptographicHash::Sha1).toHex();
            entries << QDir(dir).relativeFilePath(path) + u' '
                           + (it.fileInfo().isDir() ? QStringLiteral("(folder)") : QString::fromLatin1(digest));
        }
        entries.sort();
        return entries;
    }

    static constexpr const char *kFolderMenuItems[] = {nullptr, "ClasseursEntrée", "ClasseursSortie",
                                                       "ClasseursEnvoyés", "ClasseursCorbeille"};
};

// What the reading window lists, the folder's "PJ" cell and the index's count, before "Retraiter", after it, and
// after the program is started again, its index kept, then rebuilt. A network letter collected while the keys were
// away lists the documents that "Retraiter" decrypts once they are back; a letter the user wrote keeps its files,
// the attached paths it lists and its count, wherever it lies.
TEST_P(RetraiterPaths, RetraiterListsWhatItDecryptsAndLeavesALetterTheUserWroteAsItWas)
{
    const RetraiterCase &c = GetParam();
    const auto [folder, id] = letter(c);
    ASSERT_FALSE(id.isEmpty());
    const bool written = c.letter == RetraiterCase::Letter::Queued || c.letter == RetraiterCase::Letter::Sent;
    const QString directory = app.fgestion->fclasseurs[folder] + u'/' + id;

    auto [window, reader] = read(folder, id);
    ASSERT_NE(reader, nullptr);
    {
        SCOPED_TRACE("before Retraiter");
        expectShown(*window, *reader, id, c.before);
    }
    // The first opening marked the letter read in its "statut.dat": the rest is what its writer left.
    const QStringList files = contents(directory);
    if (c.keys == RetraiterCase::Keys::BackBeforeRetraiter) {
        ASSERT_TRUE(QDir().rename(clefs() + QString::fromUtf8(" rangées"), clefs()));
    }
    const int beeps = ui.count(Kind::Beep);
    zeltest::click(child<QPushButton>(*reader, "BevelButton1"));
    EXPECT_EQ(ui.count(Kind::Beep), beeps + 1);
    {
        SCOPED_TRACE("after Retraiter");
        expectShown(*window, *reader, id, c.after);
        EXPECT_TRUE(reader->EditFieldbody()->text().contains(QString::fromUtf8(c.text)))
            << qPrintable(reader->EditFieldbody()->text());
        if (written) {
            EXPECT_EQ(contents(directory), files);
        }
    }

    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "after a restart that rebuilt the index" : "after a restart");
        if (rebuilt)
            QFile::remove(userFolder() + "/toc2.rdb");
        restart();
        std::tie(window, reader) = read(folder, id);
        ASSERT_NE(reader, nullptr);
        expectShown(*window, *reader, id, c.after);
        if (written) {
            EXPECT_EQ(contents(directory), files);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Letters, RetraiterPaths, ::testing::ValuesIn(kRetraiterCases),
                         [](const ::testing::TestParamInfo<RetraiterCase> &info) { return info.param.name; });

} // namespace

// A file of the user folder damaged between two runs, as a crash of the disk or a bad copy leaves it.
class DamagedFiles : public UserPaths
{
protected:
    // Quits, and lets go of the files as the program's end does, so that they can be damaged.
    void quit()
    {
        app.Event_Close();
        app.fgestion->fdb.close();
        app.fgestion->fgestionphonebook->fdb.close();
    }

    // Starts again on the same user folder; the boxes shown, but for the warning that this account has no keys.
    // The main window stays open: closing it asks the application to quit, after which no window could be modal.
    QStringList boxesOfARestart()
    {
        const int boxes = ui.count(Kind::MessageBox);
        app.Event_Close();
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != &mainWindow())
                window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        startFirstTime();
        setUpAccount();
        QStringList shown = ui.texts(Kind::MessageBox).mid(boxes);
        shown.removeIf([](const QString &text) { return text.startsWith("Aucune clef de cryptage"); });
        return shown;
    }

    // Quits, damages the file, and gives what it then holds.
    QByteArray damageBetweenRuns(const QString &path, const std::function<QByteArray(const QByteArray &)> &damage)
    {
        quit();
        const QByteArray damaged = damage(bytes(path));
        EXPECT_TRUE(files::replaceWhole(path, damaged));
        return damaged;
    }

    QString file(const QString &name) const { return userFolder() + "/" + name; }
    static QByteArray bytes(const QString &path) { return files::readAll(path).value_or("(absent)"); }

    struct Damage
    {
        const char *name;
        std::function<QByteArray(const QByteArray &)> apply;
    };
    static std::vector<Damage> damages()
    {
        return {
            {"cut short", [](const QByteArray &b) { return b.left(b.size() / 2); }},
            {"zeroed", [](const QByteArray &b) { return QByteArray(b.size(), '\0'); }},
            {"random bytes",
             [](const QByteArray &b) {
                 QByteArray noise(b.size(), '\0');
                 QRandomGenerator generator(24);
                 for (char &c : noise)
                     c = static_cast<char>(generator.bounded(256));
                 return noise;
             }},
        };
    }
    // For a database, also a header that names a schema format SQLite does not know.
    static std::vector<Damage> databaseDamages()
    {
        std::vector<Damage> table = damages();
        table.push_back({"an unknown schema format",
                         [](const QByteArray &b) { return QByteArray(b).replace(44, 4, QByteArray::fromHex("00000005")); }});
        return table;
    }
};

// The index damaged in four ways, one after the other: each start keeps the damaged file under a new name, lists
// every received and queued message again from the folders and says so once; "Relève" and "Envoi" then work in
// that same run, and the start after says nothing.
TEST_F(DamagedFiles, ADamagedIndexIsKeptAsideAndRebuiltFromTheFolders)
{
    app.fgestion->fPrefexpeimmediate = false;
    for (const char *subject : {"NFS", "Ionogramme", "Glycemie", "TSH"})
        pop3.deliver(account, QByteArray("From: Laboratoire <labo@example.org>\r\nSubject: ") + subject
                                  + "\r\nDate: Mon, 5 Mar 2012 09:30:00 +0100\r\n\r\nResultats.\r\n");
    releve();
    const QString recipient = SmtpTestServer::uniqueName("pneumo");
    for (const char *subject : {"EFR de M. Blanc", "EFR de Mme Noir", "EFR de M. Gris"})
        queueInClear("Pneumo", recipient + "@example.org", subject);
    const QString everyRow = "select classeur, dossier, typemessage, dest, thedate, subject, nbpj, statut "
                             "from messages order by classeur, dossier";
    const QString index = file("toc2.rdb");
    const QString before = qtest::sqliteCli(index, everyRow);
    ASSERT_EQ(qtest::sqliteCli(index, "select classeur, count(*) from messages group by classeur"),
              "Entree|4\nSortie|3");

    const std::vector<Damage> table = databaseDamages();
    for (std::size_t n = 0; n < table.size(); ++n) {
        SCOPED_TRACE(table[n].name);
        const QByteArray damaged = damageBetweenRuns(index, table[n].apply);
        const QString kept = QStringLiteral("toc2-endommage-%1.rdb").arg(n + 1);
        EXPECT_EQ(boxesOfARestart(),
                  QStringList(QString::fromUtf8("La base de données des messages « toc2.rdb » était endommagée. Elle a "
                                                "été reconstruite à partir de vos dossiers de messages : aucun message "
                                                "n'a été perdu. L'ancien fichier a été conservé sous le nom « %1 » "
                                                "dans le dossier « %2 ».")
                                  .arg(kept, userFolder())));
        EXPECT_EQ(qtest::sqliteCli(index, everyRow), before);
        EXPECT_EQ(bytes(file(kept)), damaged);
        for (std::size_t earlier = 1; earlier <= n; ++earlier)
            EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("toc2-endommage-%1.rdb").arg(earlier))));
        EXPECT_EQ(rows(folderWindow("ClasseursSortie", userfolder::kOutbox)).size(), 3);

        if (n + 1 == table.size()) {
            pop3.deliver(account, "From: Laboratoire <labo@example.org>\r\nSubject: Ferritine\r\n\r\nResultats.\r\n");
            releve();
            send();
            EXPECT_EQ(smtp.delivered(recipient).size(), 3);
            EXPECT_EQ(qtest::sqliteCli(index, "select classeur, count(*) from messages group by classeur"),
                      "Entree|5\nEnvoye|3");
        }
        EXPECT_EQ(boxesOfARestart(), QStringList());
    }
}

// The address book damaged in four ways: each start keeps it under a new name and begins a new, empty book, said
// once; a contact is added to the new book in that same run, and the start after says nothing.
TEST_F(DamagedFiles, ADamagedAddressBookIsKeptAsideAndANewOneBegins)
{
    app.fgestion->fPrefexpeimmediate = false;
    queueInClear("Cardio", SmtpTestServer::uniqueName("cardio") + "@example.org", "ECG de M. Roux");
    const QString book = file("adresse2.rdb");
    const QString contacts = "select nom from adresses order by numero";
    ASSERT_EQ(qtest::sqliteCli(book, contacts), "cardio");

    const std::vector<Damage> table = databaseDamages();
    for (std::size_t n = 0; n < table.size(); ++n) {
        SCOPED_TRACE(table[n].name);
        const QByteArray damaged = damageBetweenRuns(book, table[n].apply);
        const QString kept = QStringLiteral("adresse2-endommage-%1.rdb").arg(n + 1);
        EXPECT_EQ(boxesOfARestart(),
                  QStringList(QString::fromUtf8("Le carnet d'adresses « adresse2.rdb » était endommagé et ne pouvait "
                                                "plus être lu : un nouveau carnet d'adresses vide a été créé. L'ancien "
                                                "fichier a été conservé sous le nom « %1 » dans le dossier « %2 ».")
                                  .arg(kept, userFolder())));
        EXPECT_EQ(bytes(file(kept)), damaged);
        EXPECT_EQ(qtest::sqliteCli(book, contacts), "");
        const QString contact = QStringLiteral("radio %1").arg(n);
        queueInClear(contact, SmtpTestServer::uniqueName("radio") + "@example.org", "Scanner");
        EXPECT_EQ(qtest::sqliteCli(book, contacts), contact);
        EXPECT_EQ(boxesOfARestart(), QStringList());
        EXPECT_EQ(qtest::sqliteCli(book, contacts), contact);
    }
    // The first letter, and one from each damaged book's run.
    EXPECT_EQ(qtest::sqliteCli(file("toc2.rdb"), "select count(*) from messages where classeur='Sortie'"),
              QString::number(1 + table.size()));
}

// The preferences file cut short, zeroed or filled with random bytes: the next start keeps it under a new name,
// says so and asks for the settings in the Preferences window, as at a first start; the file written then is read
// at the start after, which says nothing.
TEST_F(DamagedFiles, DamagedPreferencesAreKeptAsideAndAskedForAgain)
{
    const QString prefs = file("ZelmoraAPrefs.prf");
    app.fgestion->SaveSMTPPOPPrefs();
    std::vector<Damage> table = damages();
    table[0] = {"cut inside the first name", [](const QByteArray &b) { return b.left(10); }};

    for (std::size_t n = 0; n < table.size(); ++n) {
        SCOPED_TRACE(table[n].name);
        const QByteArray damaged = damageBetweenRuns(prefs, table[n].apply);
        // The user fills the Preferences window once it shows, on whichever page it opened.
        int page = -1;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *window = qobject_cast<Preferences *>(QApplication::activeModalWidget());
            if (!window)
                return;
            user.stop();
            page = window->TabPanel1()->currentIndex();
            zeltest::type(child(*window, "EditFieldsmtp"), "smtp.cabinet.fr");
            zeltest::click(child<QPushButton>(*window, "OKButton1"));
        });
        user.start(20);
        const QString kept = QStringLiteral("ZelmoraAPrefs-endommage-%1.prf").arg(n + 1);
        EXPECT_EQ(boxesOfARestart(),
                  QStringList(QString::fromUtf8("Le fichier de préférences « ZelmoraAPrefs.prf » était endommagé et n'a pas pu "
                                    "être lu : vos réglages vont vous être demandés à nouveau. L'ancien fichier a été "
                                    "conservé sous le nom « %1 » dans le dossier « %2 ».")
                      .arg(kept, userFolder())));
        EXPECT_EQ(page, 0);
        EXPECT_EQ(bytes(file(kept)), damaged);
        const PrefsFileContent written = PrefsFile::parse(bytes(prefs));
        EXPECT_TRUE(written.readWhole);
        EXPECT_EQ(written.settings.fPrefSMTPserveur, "smtp.cabinet.fr");

        const QByteArray readable = bytes(prefs);
        EXPECT_EQ(boxesOfARestart(), QStringList());
        EXPECT_EQ(bytes(prefs), readable);
    }
}
