// A message written in the composer's window, queued by its OK button and sent to the private aiosmtpd; its
// network form fetched back from the private Dovecot by a receive run, read as its recipient reads it.
#include "composer_world.h"

#include "composer/body_area.h"
#include "engine/userfolder.h"
#include "windows/message_view.h"
#include "platform/testing/mailoracle.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/smtptestserver.h"
#include "platform/testing/testsupport.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"
#include "widget_driving.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

const QString kFrom = QStringLiteral("cabinet@example.org");

// The window's control of that name.
QWidget *control(QWidget &window, const char *name)
{
    QWidget *found = window.findChild<QWidget *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void click(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

bool waitUntil(const std::function<bool()> &condition, int milliseconds = 30000)
{
    for (int waited = 0; !condition() && waited < milliseconds; waited += 10)
        QTest::qWait(10);
    return condition();
}

// The private servers, and a world whose user sends through the plain one, a queued message at once.
class SendEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(smtpServers.isValid() && pop3.isValid()) << "the mail test servers are not running";
        engine.fPrefSMTPserveur = QStringLiteral("127.0.0.1");
        engine.fSmtpPort = smtpServers.port(SmtpTestServer::Kind::Plain);
        engine.fPrefemail = kFrom;
        engine.fPrefexpeimmediate = true;
        world.windows.sendRun = [this] { engine.LancerTX(); };
    }

    const SmtpTestServer smtpServers{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    Pop3TestServer pop3{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    ComposerWorld world;
    gestionmail &engine = *world.engine;
};

TEST_F(SendEndToEnd, WrittenQueuedSentAndReceivedWhole)
{
    const Pop3TestServer::Account member = pop3.createAccount();
    const QString clear = SmtpTestServer::uniqueName(QStringLiteral("labo"));

    const QString subject = QString::fromUtf8("œdème, coût 45 € — fin ? oui");
    QString paragraph;
    while (paragraph.size() < 1200)
        paragraph += QString::fromUtf8("Le patient présente un œdème des membres inférieurs, coût 45 € — à revoir. ");
    paragraph.truncate(1200);
    const QString text = QString::fromUtf8("Cher confrère,\n") + paragraph + QString::fromUtf8("\nœdème, coût 45 € — fin");
    QByteArray pdf;
    for (int i = 0; i < 3000; ++i)
        pdf.append(static_cast<char>(i * 31));
    const QString first = writeTestFile(world.home() + QString::fromUtf8("/Résultats d'analyse n°2.pdf"), pdf);
    const QString second = writeTestFile(world.home() + "/ecg.txt", "ECG normal\r\n");

    const int startupBoxes = world.world.ui.count(RecordingUiServices::Kind::MessageBox);
    MessageWindowWR &w = world.open();
    const QString id = w.fmessid;
    world.picker.answers = {QList<ChosenRecipient>{{"À:", "Labo", "En Clair", 0, clear + "@example.org"},
                                                   {"Cc:", "Dr Martin", "ZELVARON", 1, member.user + "@example.org"}}};
    click(control(w, "BevelButton2"));
    zeltest::type(*control(w, "SubjectField"), subject);
    zeltest::type(*control(w, "NomPatient"), QString::fromUtf8("Lefèvre"));
    zeltest::type(*control(w, "messagefield"), text);
    world.world.ui.chosenPaths = {first, second};
    click(control(w, "BevelButton1"));
    click(control(w, "BevelButton1"));
    world.world.ui.questionAnswers = {true}; // sent in clear to the laboratory: confirmed
    click(control(w, "SendButton"));

    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(engine.fclasseurs[userfolder::kSent] + "/" + id); }));
    ASSERT_TRUE(waitUntil([&] { return !engine.fsmtp->fSendnProgress; }));
    EXPECT_EQ(world.world.ui.texts(RecordingUiServices::Kind::MessageBox).mid(startupBoxes), QStringList());

    // The clear form: no line over 998 bytes and no header line over 76, the subject and the names decoded
    // exactly, the text and the files as written.
    const auto delivered = smtpServers.delivered(clear);
    ASSERT_EQ(delivered.size(), 1);
    for (const QByteArray &line : delivered[0].message.split('\n'))
        EXPECT_LE(line.size(), 999) << line.left(80).constData();
    for (const QByteArray &line : headerLines(delivered[0].message))
        EXPECT_LE(line.size(), 76) << line.constData();
    const ParsedMail mail = parseMail(delivered[0].message);
    EXPECT_EQ(mail.defects, QStringList());
    EXPECT_EQ(mail.subject, subject);
    ASSERT_EQ(mail.parts.size(), 3);
    const QString body = textcodec::decode(mail.parts[0].payload, TextEncoding::Windows1252);
    EXPECT_TRUE(body.contains(QString(text).replace(u'\n', QStringLiteral("\r\n")))) << qPrintable(body);
    EXPECT_EQ(mail.parts[1].filename, QString::fromUtf8("Résultats d'analyse n°2.pdf"));
    EXPECT_EQ(mail.parts[1].payload, pdf);
    EXPECT_EQ(mail.parts[2].filename, "ecg.txt");
    EXPECT_EQ(mail.parts[2].payload, "ECG normal\r\n");

    // The sender's own copy in "Envoye" shows whom it went to, in which mode each, its subject and its day.
    engine.openmessagewindow(userfolder::kSent, id);
    auto *sentCopy = dynamic_cast<MessageWindow *>(engine.fmessagewindow[engine.GetMessageWindowForID(id)]);
    ASSERT_NE(sentCopy, nullptr);
    const QString sentDay = QDate::fromString(world.indexed("select thedate from messages where dossier='" + id + "'"),
                                              "yyyy-MM-dd")
                                .toString("dd/MM/yyyy");
    EXPECT_TRUE(sentCopy->HTMLViewer1()->toPlainText().startsWith(
        QString("To: %1@example.org (En Clair)\nCc: %2@example.org (ZELVARON)\nSubject: %3\nDate: %4\n\n")
            .arg(clear, member.user, subject, sentDay)))
        << qPrintable(sentCopy->HTMLViewer1()->toPlainText().left(300));
    EXPECT_EQ(sentCopy->StaticTextType()->text(), "En Clair + ZELVARON");
    sentCopy->close();

    // The network form, in the member's mailbox: received, decrypted and unpacked.
    engine.fpop->Address = QStringLiteral("127.0.0.1");
    engine.fpop->Port = pop3.plainPort();
    engine.fpop->username = member.user;
    engine.fpop->password = member.password;
    engine.fpop->fReceiveInProgress = true;
    QSignalSpy ended(engine.fpop.get(), &POP3Socket::disconnected);
    engine.fpop->Connect();
    ASSERT_TRUE(ended.wait(30000));
    const QStringList received = QDir(engine.fclasseurs[userfolder::kInbox]).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(received.size(), 1);
    const QString inbox = engine.fclasseurs[userfolder::kInbox] + "/" + received[0];
    // As the network's peers know it: the armoured text, then the documents in one container "pj.zqz".
    const ParsedMail network = parseMail(readBytes(inbox + "/brut.txt"));
    ASSERT_EQ(network.parts.size(), 2);
    EXPECT_EQ(network.parts[1].filename, "pj.zqz");
    // What the member reads is the text the sender typed, as the sender's own copy holds it.
    const QByteArray sentText = readBytes(engine.fclasseurs[userfolder::kSent] + "/" + id + "/corps.txt");
    EXPECT_TRUE(textcodec::decode(sentText, TextEncoding::Windows1252).contains(QString(text).replace(u'\n', u'\r')));
    // Decryption gives the text back with LF line ends.
    EXPECT_EQ(readBytes(inbox + "/corps.txt"), QByteArray(sentText).replace('\r', '\n'));

    // The reading window shows the text as typed and lists the attachments, each file byte for byte as sent.
    engine.openmessagewindow(userfolder::kInbox, received[0]);
    const int slot = engine.GetMessageWindowForID(received[0]);
    ASSERT_GE(slot, 1);
    auto *reader = dynamic_cast<MessageWindow *>(engine.fmessagewindow[slot]);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->HTMLViewer1()->toPlainText().contains(paragraph + QString::fromUtf8("\nœdème, coût 45 € — fin")));
    EXPECT_FALSE(reader->PJButton()->isHidden());
    const QString listed = reader->StaticTextPJ()->toPlainText();
    const QString attachments = inbox + "/PJ/";
    EXPECT_EQ(QDir(attachments).entryList(QDir::Files, QDir::Name),
              QStringList({QString::fromUtf8("Résultats d'analyse n°2.pdf"), "ecg.txt"}));
    for (const QString &name : {QString::fromUtf8("Résultats d'analyse n°2.pdf"), QStringLiteral("ecg.txt")})
        EXPECT_TRUE(listed.contains(name)) << qPrintable(listed);
    EXPECT_EQ(readBytes(attachments + QString::fromUtf8("Résultats d'analyse n°2.pdf")), pdf);
    EXPECT_EQ(readBytes(attachments + "ecg.txt"), "ECG normal\r\n");
    reader->close();
}

// The last of three recipients taken out with "-" and the last of three attachments with a double click: "Envoi"
// sends the letter in one transaction to the two recipients left, with the two files left, byte for byte.
TEST_F(SendEndToEnd, RowsTakenOutLeaveTheLetterWithExactlyTheOthers)
{
    engine.fPrefexpeimmediate = false;
    const QStringList names{SmtpTestServer::uniqueName(QStringLiteral("labo")),
                            SmtpTestServer::uniqueName(QStringLiteral("cardio")),
                            SmtpTestServer::uniqueName(QStringLiteral("radio"))};
    const QList<QByteArray> contents{"compte rendu\r\n", QByteArray("\x00\xff\x10", 3).repeated(500), "ECG\r\n"};
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << writeTestFile(world.home() + QString("/document %1.bin").arg(i), contents[i]);

    MessageWindowWR &w = world.open();
    const QString id = w.fmessid;
    world.picker.answers = {QList<ChosenRecipient>{{"À:", "Labo", "En Clair", 0, names[0] + "@example.org"},
                                                   {"Cc:", "Cardio", "En Clair", 0, names[1] + "@example.org"},
                                                   {"À:", "Radio", "En Clair", 0, names[2] + "@example.org"}}};
    click(control(w, "BevelButton2"));
    world.world.ui.chosenPaths = paths;
    for (int i = 0; i < 3; ++i)
        click(control(w, "BevelButton1"));
    zeltest::type(*control(w, "SubjectField"), QStringLiteral("Résultats"));
    zeltest::type(*control(w, "messagefield"), QStringLiteral("Ci-joint."));

    auto *recipients = static_cast<QTreeWidget *>(control(w, "ListBoxDest"));
    zeltest::selectRows(*recipients, {2});
    click(control(w, "BevelButtonsupdest"));
    zeltest::doubleClickRow(*static_cast<QAbstractItemView *>(control(w, "ListBoxpj")), 2);

    world.world.ui.questionAnswers = {true}; // in clear: confirmed
    click(control(w, "SendButton"));
    ASSERT_EQ(world.indexed("select count(*) from messages where classeur='Sortie'"), "1");
    engine.LancerTX(); // "Envoi"
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(engine.fclasseurs[userfolder::kSent] + "/" + id); }));
    ASSERT_TRUE(waitUntil([&] { return !engine.fsmtp->fSendnProgress; }));

    // The envelope named the two left and no one else: each has the one copy of the same transaction.
    const auto first = smtpServers.delivered(names[0]);
    const auto second = smtpServers.delivered(names[1]);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first[0].session.value("seq"), second[0].session.value("seq"));
    EXPECT_TRUE(smtpServers.delivered(names[2]).isEmpty());
    const ParsedMail mail = parseMail(first[0].message);
    EXPECT_EQ(mail.values("To"), QStringList{names[0] + "@example.org"});
    EXPECT_EQ(mail.values("Cc"), QStringList{names[1] + "@example.org"});
    ASSERT_EQ(mail.parts.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mail.parts[i + 1].filename, QString("document %1.bin").arg(i));
        EXPECT_EQ(mail.parts[i + 1].payload, contents[i]);
    }
}

// A reply to a returned message, which names no sender, is addressed to "<>": OK refuses it, queues nothing and
// the server hears nothing of it; once a recipient with an address replaces it, the letter as typed goes out.
TEST_F(SendEndToEnd, AReplyToAMessageWithoutSenderIsRefusedUntilItHasAnAddress)
{
    const Pop3TestServer::Account account = pop3.createAccount();
    const QString labo = SmtpTestServer::uniqueName(QStringLiteral("labo"));

    // Every session the program opens authenticates as this account, so the server's log shows it.
    engine.fPrefAuthSMTP = true;
    engine.fPrefPOPuser = account.user;
    engine.fPrefPOPpassword = account.password;
    // The test server files mail for an empty address under "_".
    const auto nobodysBefore = smtpServers.delivered(QStringLiteral("_")).size();

    const QString bounceId = QStringLiteral("20240601-080000-1000");
    const QString bounce = engine.fclasseurs[userfolder::kInbox] + "/" + bounceId;
    QDir().mkpath(bounce);
    files::replaceWhole(bounce + "/brut.txt", "Return-Path: <>\r\nSubject: Undelivered Mail Returned to Sender\r\n"
                                              "Content-Type: text/plain\r\n\r\nThis is the mail system.\r\n");
    files::replaceWhole(bounce + "/corps.txt", "This is the mail system.\r\n");
    ASSERT_TRUE(engine.Load1Message(userfolder::kInbox, bounce));
    engine.openmessagewindow(userfolder::kInbox, bounceId);
    auto *reader = dynamic_cast<MessageWindow *>(engine.fmessagewindow[engine.GetMessageWindowForID(bounceId)]);
    ASSERT_NE(reader, nullptr);
    zeltest::chooseMenuItem(*reader, QStringLiteral("replytosender"));
    auto *composer = dynamic_cast<MessageWindowWR *>(engine.fmessageWRwindow[1]);
    ASSERT_NE(composer, nullptr);
    MessageWindowWR &w = *composer;
    const QString id = w.fmessid;
    auto *recipients = static_cast<QTreeWidget *>(control(w, "ListBoxDest"));
    ASSERT_EQ(recipients->topLevelItemCount(), 1);
    EXPECT_EQ(recipients->topLevelItem(0)->text(MessageWindowWR::kDisplay), "<>");

    const QString text = QString::fromUtf8("Bonjour,\nle résultat ci-dessus nous est revenu.\n");
    zeltest::type(*control(w, "messagefield"), text);
    const int boxes = world.world.ui.count(RecordingUiServices::Kind::MessageBox);
    click(control(w, "SendButton"));
    const QStringList said = world.world.ui.texts(RecordingUiServices::Kind::MessageBox).mid(boxes);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("Le destinataire de la ligne 1 n'a pas d'adresse")) << said[0].toStdString();
    EXPECT_EQ(world.picker.uses, 1) << "the address book opens";
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.messagefield()->toPlainText().contains(text)) << w.messagefield()->toPlainText().toStdString();
    EXPECT_EQ(world.indexed("select count(*) from messages where classeur='Sortie'"), "0");
    EXPECT_FALSE(QFileInfo::exists(engine.fclasseurs[userfolder::kOutbox] + "/" + id + "/corps.txt"));
    // "Envoi" finds nothing to send, and the server has heard nothing.
    engine.LancerTX();
    ASSERT_TRUE(waitUntil([&] { return !engine.fsmtp->fSendnProgress; }));
    EXPECT_TRUE(smtpServers.authEntries(account.user).isEmpty());
    EXPECT_EQ(smtpServers.delivered(QStringLiteral("_")).size(), nobodysBefore);

    // The row goes, a recipient is chosen, and OK sends the letter as typed.
    zeltest::selectRows(*recipients, {0});
    click(control(w, "BevelButtonsupdest"));
    world.picker.answers = {QList<ChosenRecipient>{{"À:", "Labo", "En Clair", 0, labo + "@example.org"}}};
    click(control(w, "BevelButton2"));
    world.world.ui.questionAnswers = {true}; // in clear: confirmed
    click(control(w, "SendButton"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(engine.fclasseurs[userfolder::kSent] + "/" + id); }));
    ASSERT_TRUE(waitUntil([&] { return !engine.fsmtp->fSendnProgress; }));
    const auto delivered = smtpServers.delivered(labo);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].session.value("auth"), account.user);
    const ParsedMail mail = parseMail(delivered[0].message);
    EXPECT_EQ(mail.subject, "Re: Undelivered Mail Returned to Sender");
    ASSERT_FALSE(mail.parts.isEmpty());
    EXPECT_TRUE(textcodec::decode(mail.parts[0].payload, TextEncoding::Windows1252)
                    .contains(QString(text).replace(u'\n', QStringLiteral("\r\n"))));
    reader->close();
}

} // namespace
