// Paths a person takes through the program's own windows, from the main window to what the private mail servers
// receive and what the files say.
#include "app_fixture.h"
#include "widget_driving.h"

#include "app/window1.h"
#include "composer/message_window_wr.h"
#include "engine/gestionmail.h"
#include "engine/userfolder.h"
#include "platform/testing/mailoracle.h"
#include "platform/testing/portredirect.h"
#include "platform/testing/smtptestserver.h"
#include "platform/testing/testsupport.h"
#include "transfer/smtp.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Kind = RecordingUiServices::Kind;

bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 30000);
}

// Types the text as a keyboard does, accented letters included.
void type(QWidget *control, const QString &text)
{
    ASSERT_NE(control, nullptr);
    control->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(control, &release);
    }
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
        ASSERT_TRUE(smtp.isValid()) << "the mail test servers are not running";
        app.setWindowFactory(nullptr);
        start();
        gestionmail &engine = *app.fgestion;
        redirect = std::make_unique<PortRedirect>(QMap<quint16, quint16>{{25, smtp.port(SmtpTestServer::Kind::Plain)}});
        engine.fPrefSMTPserveur = QString::fromLatin1(SmtpTestServer::kHostName);
        engine.fPrefemail = QStringLiteral("cabinet@example.org");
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

    // Adds a contact in the address book that the composer opens, and chooses it as the one "À:" recipient.
    void address(QWidget &composer, const QString &name, const QString &email)
    {
        bool chosen = false;
        QTimer::singleShot(0, [&] {
            auto *book = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(book, nullptr);
            type(&child(*book, "FieldNom"), name);
            type(&child(*book, "FieldEmail"), email);
            zeltest::click(child<QPushButton>(*book, "addcorresp"));
            zeltest::selectRows(child<QTreeWidget>(*book, "ListBox1"), {0});
            zeltest::click(child<QPushButton>(*book, "ToButton"));
            zeltest::click(child<QPushButton>(*book, "PushButton1"));
            chosen = true;
        });
        zeltest::click(child<QPushButton>(composer, "BevelButton2"));
        ASSERT_TRUE(chosen);
    }

    QString folderOf(const QString &id) const
    {
        return qtest::sqliteCli(userFolder() + "/toc2.rdb", "select group_concat(classeur) from messages where dossier='"
                                                                + id + "'");
    }

    // Clicks "Envoi" and waits for the run to end.
    void send()
    {
        zeltest::click(child<QPushButton>(mainWindow(), "BevelButton2"));
        ASSERT_TRUE(waitUntil([&] { return !app.fgestion->fsmtp->fSendnProgress; }));
    }

    SmtpTestServer smtp{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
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
    type(&child(composer, "SubjectField"), QString::fromUtf8("Bilan de Mme Lefèvre"));
    type(&child(composer, "messagefield"), QStringLiteral("Ci-joint le bilan."));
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

} // namespace
