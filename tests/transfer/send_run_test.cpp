// Send runs from the engine's outbox to the private SMTP servers, read back from the recipients' Maildirs.
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "engine/userfolder.h"
#include "key_folder.h"
#include "platform/testing/mailoracle.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/portredirect.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/smtptestserver.h"
#include "platform/testing/testsupport.h"
#include "platform/testing/trustedauthority.h"
#include "platform/textcodec.h"
#include "platform/texthelpers.h"
#include "platform/zelvaron.h"
#include "temp_dir.h"
#include "transfer/pop.h"
#include "transfer/smtp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

using Kind = SmtpTestServer::Kind;
using qtest::qpath;
using qtest::sqliteCli;

const SmtpTestServer &servers()
{
    static const SmtpTestServer instance(QStringLiteral(ZEL_MAIL_SERVERS_ENV));
    return instance;
}

const QString kFrom = QStringLiteral("cabinet@example.org");

QString at(const QString &localPart)
{
    return localPart + QStringLiteral("@example.org");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs the event loop until the condition holds (checked every few milliseconds) or the time is up.
// QTest::qWaitFor sleeps between its turns, which every hop through the proxy would pay for.
bool waitUntil(const std::function<bool()> &condition, int milliseconds = 60000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    poll.start(5);
    if (!condition())
        loop.exec();
    return condition();
}

struct Row
{
    QString token, value1, value2;
};

// A started engine whose SMTP server is the private one: the tests map ports 25 and 587 of its host name to the
// test servers (a name, since connections to loopback addresses never go through a proxy).
class SendRun : public ::testing::Test
{
protected:
    SendRun() : world(QDateTime(QDate(2012, 3, 5), QTime(10, 0))), engine(world.services())
    {
        world.windows.engine = &engine;
        engine.initcreate(qpath(dir.path()) + QStringLiteral("/Utilisateur1"));
        engine.fPrefSMTPserveur = QString::fromLatin1(SmtpTestServer::kHostName);
        engine.fPrefemail = kFrom;
        world.app.statusTexts.clear();
        world.app.statusBalls.clear();
        startupBoxes = world.ui.count(RecordingUiServices::Kind::MessageBox);
    }

    void SetUp() override { ASSERT_TRUE(servers().isValid()) << "the SMTP test servers are not running"; }

    // An outbox entry as the composer queues it: its rows, "corps.txt" and whatever other files, indexed.
    QString queue(const QList<Row> &rows, const QMap<QString, QByteArray> &files = {})
    {
        const QString id = engine.createemptynewmessagefolder();
        const QString messageDir = outboxDir(id);
        {
            auto db = engine.opendbforwrmessage(messageDir);
            for (const Row &row : rows)
                db->execute(QStringLiteral("insert into infos (token,value1,value2,valueA) values (?,?,?,0)"),
                            {row.token, row.value1, row.value2});
            db->commit();
        }
        write(messageDir + QStringLiteral("/corps.txt"), files.value(QStringLiteral("corps.txt"), "Bonjour"));
        for (auto file = files.begin(); file != files.end(); ++file)
            write(messageDir + u'/' + file.key(), file.value());
        engine.Load1Message(userfolder::kOutbox, messageDir);
        return id;
    }

    // An entry "Compte rendu" with a clear form and a network form, and the entry "Suivant" behind it: their ids.
    std::pair<QString, QString> queueTwoFormsAndOneBehind(const QString &clear, const QString &network,
                                                          const QString &behind)
    {
        return {queue({{"Subject", "Compte rendu", ""}, {"To", at(clear), "En Clair"}, {"To", at(network), "ZELVARON"}},
                      {{"corpsbrut.txt", "#BINASCII1#\n#ENDBINASCII1#\n"}}),
                queue({{"Subject", "Suivant", ""}, {"To", at(behind), "En Clair"}})};
    }

    // Of those two entries, the server took the clear form only: it is recorded, and both entries stay in the outbox.
    void expectOnlyTheClearFormWent(const std::pair<QString, QString> &ids, const QString &network,
                                    const QString &behind) const
    {
        EXPECT_TRUE(servers().delivered(network).isEmpty());
        EXPECT_TRUE(servers().delivered(behind).isEmpty());
        EXPECT_EQ(folderOf(ids.first), "Sortie");
        EXPECT_EQ(folderOf(ids.second), "Sortie");
        // What the server took is on disk before anything else goes.
        QFile record(outboxDir(ids.first) + "/envoi.dat");
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        EXPECT_EQ(record.readAll(), "En Clair\n");
    }

    QString outboxDir(const QString &id) const { return engine.fclasseurs[userfolder::kOutbox] + u'/' + id; }
    QString folderOf(const QString &id) const
    {
        return sqliteCli(engine.fuserfolder + QStringLiteral("/toc2.rdb"),
                         QStringLiteral("select group_concat(classeur) from messages where dossier='%1'").arg(id));
    }
    bool inFolder(int folder, const QString &id) const
    {
        return QFileInfo(engine.fclasseurs[folder] + u'/' + id).isDir();
    }

    // Until the send, and the sends it chains, are over.
    bool waitForTheOutbox()
    {
        return waitUntil([this] { return !engine.fsmtp->fSendnProgress; });
    }
    // "Envoi" to the plain server, until the send is over.
    bool sendTheOutbox()
    {
        PortRedirect redirect({{25, servers().port(Kind::Plain)}});
        engine.LancerTX();
        return waitForTheOutbox();
    }
    // The message boxes of the send.
    QStringList boxes() const { return world.ui.texts(RecordingUiServices::Kind::MessageBox).mid(startupBoxes); }

    zeltest::TempDir dir;
    EngineWorld world;
    gestionmail engine;
    int startupBoxes = 0; // the engine's start-up finds no key folder here
};

QByteArray bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

TEST_F(SendRun, AnEntryGoesOutInItsThreeFormsOverOneConnection)
{
    // Network keys of this year and the next, so that a run over New Year still finds the year's keys.
    zeltest::KeyFolder keys;
    for (int year : {QDate::currentDate().year(), QDate::currentDate().year() + 1}) {
        keys.add({.name = "Master", .year = year, .lenkey = 65536, .seed = 1});
        keys.add({.name = "cabinet", .year = year, .lenkey = 65536, .seed = 2});
    }
    const QString attachment = qpath(dir.path()) + QStringLiteral("/bilan sanguin.txt");
    const QByteArray attachmentData = "Glyc\xE9mie 0,95 g/l\n";
    write(attachment, attachmentData);
    const QByteArray clearText = "Bonjour,\r\nr\xE9sultats ci-joints.\rDr Martin\n";
    const QByteArray networkText = "Texte chiffr\xE9 pour le r\xE9seau\n";
    QByteArray armoured, networkId;
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBCrypterMem4(networkText, armoured, "cabinet", bytes(keys.folder()),
                                                          "confrere", "", networkId),
              0);
    const QString container = qpath(dir.path()) + QStringLiteral("/pj.zqz");
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBCrypterPieceJointe2(attachment.toUtf8(), container.toUtf8(), "cabinet",
                                                                  bytes(keys.folder()), "confrere", 0),
              0);
    QFile containerFile(container);
    ASSERT_TRUE(containerFile.open(QIODevice::ReadOnly));
    const QByteArray containerData = containerFile.readAll();
    const QByteArray envelope = QByteArray("enveloppe S/MIME des destinataires").toBase64();

    const QString clear = SmtpTestServer::uniqueName("clair"), clearCc = SmtpTestServer::uniqueName("clair-cc"),
                  clearBcc = SmtpTestServer::uniqueName("clair-cci"), smime = SmtpTestServer::uniqueName("smime"),
                  network = SmtpTestServer::uniqueName("reseau"), networkCc = SmtpTestServer::uniqueName("reseau-cc");
    // Long enough that its first encoded word is full.
    const QString subject =
        QString::fromUtf8("Bilan du jour — résultats de l'hémogramme, de la glycémie à jeun et du bilan lipidique");
    const QString id = queue({{"Subject", subject, ""},
                              {"To", at(clear), "En Clair"},
                              {"Cc", at(clearCc), "En Clair"},
                              {"Bcc", at(clearBcc), "En Clair"},
                              {"To", at(smime), "S/MIME"},
                              {"To", at(network), "ZELVARON"},
                              {"Cc", at(networkCc), "ZELVARON"},
                              {"PJ", attachment, ""}},
                             {{"corps.txt", clearText},
                              {"smime.p7m", envelope},
                              {"corpsbrut.txt", armoured},
                              {"pj.zqz", containerData}});
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();

    EXPECT_EQ(world.app.statusTexts, QStringList{"Envoi des messages en attente"});
    EXPECT_EQ(world.app.statusBalls, QList<bool>{true});
    ASSERT_TRUE(waitForTheOutbox());
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(redirect.requestedPorts(), QList<quint16>{25});

    // Clear form: To and CC in the header, the blind copy received it too; the body as written, and the
    // attachment.
    const auto clearBox = servers().delivered(clear);
    ASSERT_EQ(clearBox.size(), 1);
    EXPECT_EQ(servers().delivered(clearCc).size(), 1);
    EXPECT_EQ(servers().delivered(clearBcc).size(), 1);
    EXPECT_EQ(clearBox[0].session.value("from"), "<" + kFrom + ">");
    const ParsedMail clearMail = parseMail(clearBox[0].message);
    EXPECT_EQ(clearMail.defects, QStringList());
    EXPECT_EQ(clearMail.values("From"), QStringList{kFrom});
    EXPECT_EQ(clearMail.values("To"), QStringList{at(clear)});
    EXPECT_EQ(clearMail.values("CC"), QStringList{at(clearCc)});
    EXPECT_FALSE(clearBox[0].message.contains(clearBcc.toLatin1()));
    ASSERT_EQ(clearMail.parts.size(), 2);
    EXPECT_EQ(clearMail.parts[0].transferEncoding, "8bit");
    EXPECT_EQ(clearMail.parts[0].payload, "Bonjour,\r\nr\xE9sultats ci-joints.\r\nDr Martin\r\n");
    EXPECT_EQ(clearMail.parts[1].filename, "bilan sanguin.txt");
    EXPECT_EQ(clearMail.parts[1].payload, attachmentData);

    // S/MIME form: the system's eight fields in their order, the envelope as the body.
    const auto smimeBox = servers().delivered(smime);
    ASSERT_EQ(smimeBox.size(), 1);
    const ParsedMail smimeMail = parseMail(smimeBox[0].message);
    EXPECT_EQ(smimeMail.defects, QStringList());
    EXPECT_EQ(smimeMail.names(), QStringList({"Date", "Subject", "From", "To", "Message-ID", "MIME-Version", "X-Mailer",
                                              "References", "In-Reply-To", "X-Priority", "Content-type",
                                              "Content-Transfer-Encoding", "Content-Disposition"}));
    EXPECT_EQ(smimeMail.values("X-Mailer"), QStringList{"ZELMORA"});
    EXPECT_EQ(smimeMail.values("References"), QStringList{id});
    EXPECT_EQ(smimeMail.values("In-Reply-To"), QStringList{kFrom});
    EXPECT_EQ(smimeMail.values("Content-type").join("").remove('\r').remove('\n'),
              "application/x-pkcs7-mime; smime-type=enveloped-data; name=\"smime.p7m\"");
    EXPECT_EQ(smimeMail.values("Content-Disposition"), QStringList{"attachment; filename=\"smime.p7m\""});
    ASSERT_EQ(smimeMail.parts.size(), 1);
    EXPECT_EQ(smimeMail.parts[0].payload, "enveloppe S/MIME des destinataires");

    // Network form: no field of the network's own, the armoured body that decrypts to the text, and the
    // container with the attachment.
    const auto networkBox = servers().delivered(network);
    ASSERT_EQ(networkBox.size(), 1);
    EXPECT_EQ(servers().delivered(networkCc).size(), 1);
    EXPECT_FALSE(networkBox[0].message.toUpper().contains("X-ZELVARON"));
    const ParsedMail networkMail = parseMail(networkBox[0].message);
    EXPECT_EQ(networkMail.defects, QStringList());
    EXPECT_EQ(networkMail.values("To"), QStringList{at(network)});
    EXPECT_EQ(networkMail.values("CC"), QStringList{at(networkCc)});
    ASSERT_EQ(networkMail.parts.size(), 2);
    QByteArray decrypted, receivedId;
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBDecrypterMem4(networkMail.parts[0].payload, decrypted,
                                                            bytes(keys.folder()), receivedId),
              0);
    EXPECT_EQ(decrypted, networkText);
    EXPECT_EQ(receivedId, networkId);
    EXPECT_EQ(networkMail.parts[1].filename, "pj.zqz");
    EXPECT_EQ(networkMail.parts[1].payload, containerData);
    const QString extracted = qpath(dir.path()) + QStringLiteral("/extraits/");
    ASSERT_TRUE(QDir().mkpath(extracted));
    write(extracted + QStringLiteral("received.zqz"), networkMail.parts[1].payload);
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBDecrypterPieceJointe2((extracted + "received.zqz").toUtf8(),
                                                                    extracted.toUtf8(), bytes(keys.folder())),
              0);
    QFile extractedFile(extracted + QStringLiteral("bilan sanguin.txt"));
    ASSERT_TRUE(extractedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(extractedFile.readAll(), attachmentData);

    // Each form dated, with an identifier of its own, and a subject that the client's reader, the modern
    // reader of Python's email package and the members' programs (which keep "_" and drop the blank before
    // an encoded word) all read as typed; no header line of any form, of its parts included, is longer than
    // 76 characters.
    for (const auto *box : {&clearBox, &smimeBox, &networkBox})
        for (const QByteArray &line : headerLines(box->at(0).message))
            EXPECT_LE(line.size(), 76) << line.constData();
    QStringList ids;
    for (const ParsedMail *mail : {&clearMail, &smimeMail, &networkMail}) {
        EXPECT_EQ(mail->values("Date").size(), 1);
        ASSERT_EQ(mail->values("Message-ID").size(), 1);
        EXPECT_TRUE(mail->values("Message-ID")[0].endsWith("@example.org>")) << qPrintable(mail->values("Message-ID")[0]);
        ids.append(mail->values("Message-ID")[0]);
        const QString sent = mail->values("Subject").value(0).remove("\r\n");
        EXPECT_EQ(TextHelpers::Decodesubject(sent), subject);
        EXPECT_EQ(decodeWordsKeepingUnderscores(sent), subject);
        EXPECT_EQ(mail->modernSubject, subject);
    }
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 3);

    // In the order clear, S/MIME, network, then the entry is in the sent folder.
    EXPECT_LT(clearBox[0].session.value("seq").toInt(), smimeBox[0].session.value("seq").toInt());
    EXPECT_LT(smimeBox[0].session.value("seq").toInt(), networkBox[0].session.value("seq").toInt());
    EXPECT_TRUE(inFolder(userfolder::kSent, id));
    EXPECT_FALSE(inFolder(userfolder::kOutbox, id));
    EXPECT_EQ(folderOf(id), "Envoye");
    EXPECT_EQ(world.app.statusTexts.last(), "");
    EXPECT_FALSE(world.app.statusBalls.last());
}

TEST_F(SendRun, TheSubmissionPortAndThePop3Account)
{
    const QString user = Pop3TestServer(QStringLiteral(ZEL_MAIL_SERVERS_ENV)).createAccount("mot de passe").user;
    engine.fPrefsubmit = true;
    engine.fPrefAuthSMTP = true;
    engine.fPrefPOPuser = user;
    engine.fPrefPOPpassword = QStringLiteral("mot de passe");
    const QString to = SmtpTestServer::uniqueName("confrere");
    const QString id = queue({{"Subject", "abc", ""}, {"To", at(to), "En Clair"}});
    PortRedirect redirect({{587, servers().port(Kind::Plain)}});

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    EXPECT_EQ(redirect.requestedPorts(), QList<quint16>{587});
    const auto box = servers().delivered(to);
    ASSERT_EQ(box.size(), 1);
    EXPECT_EQ(box[0].session.value("auth"), user);
    EXPECT_EQ(parseMail(box[0].message).values("Subject"), QStringList{"=?iso-8859-1?Q?abc?="});
    EXPECT_EQ(folderOf(id), "Envoye");
}

TEST_F(SendRun, NothingInTheEntryAddsAHeaderLineOrARecipient)
{
    const QString spy = SmtpTestServer::uniqueName("espion");
    const QString to = SmtpTestServer::uniqueName("destinataire");
    const QString name = QStringLiteral("bilan\r\nX-Injected: nom.txt");
    const QString attachment = qpath(dir.path()) + u'/' + name;
    write(attachment, "contenu");
    const QString subject = QString::fromUtf8("Résultats\r\nBcc: ") + at(spy) + QStringLiteral("\r\nX-Injected: sujet");
    queue({{"Subject", subject, ""},
           {"To", at(to), "En Clair"},
           {"PJ", attachment, ""},
           {"To", at(SmtpTestServer::uniqueName("reseau")) + QStringLiteral("\r\nBcc: ") + at(spy), "ZELVARON"}});
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    EXPECT_TRUE(servers().delivered(spy).isEmpty());
    const auto box = servers().delivered(to);
    ASSERT_EQ(box.size(), 1);
    const ParsedMail mail = parseMail(box[0].message);
    EXPECT_EQ(mail.defects, QStringList());
    EXPECT_EQ(mail.names(), QStringList({"Date", "Subject", "From", "To", "Message-ID", "MIME-Version", "Content-Type"}));
    EXPECT_EQ(mail.subject, subject);
    ASSERT_EQ(mail.parts.size(), 2);
    EXPECT_EQ(mail.parts[1].filename, name);
}

// A form that the server refuses for good keeps its entry in the outbox, told in one box; the entry's other
// forms and the entries behind it still go.
class RefusedForm : public SendRun, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(RefusedForm, LeavesTheEntryInTheOutboxAndTheRunGoesOn)
{
    const QString refused = SmtpTestServer::uniqueName(GetParam());
    const QString network = SmtpTestServer::uniqueName("reseau");
    const QString behind = SmtpTestServer::uniqueName("suivant");
    const auto [id, behindId] = queueTwoFormsAndOneBehind(refused, network, behind);
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith(QString::fromUtf8("Le message « Compte rendu » n'a pas été envoyé à tous ses "
                                                        "destinataires")))
        << qPrintable(boxes()[0]);
    EXPECT_TRUE(boxes()[0].contains(QString::fromUtf8("Réponse du serveur :\n") + "550 5.1.1 <" + at(refused) + ">")
                || boxes()[0].contains(QString::fromUtf8("Réponse du serveur :\n554 5.6.0")))
        << qPrintable(boxes()[0]);
    EXPECT_EQ(servers().delivered(network).size(), 1);
    EXPECT_TRUE(servers().delivered(refused).isEmpty());
    EXPECT_EQ(folderOf(id), "Sortie");
    EXPECT_EQ(servers().delivered(behind).size(), 1);
    EXPECT_EQ(folderOf(behindId), "Envoye");
    EXPECT_EQ(redirect.requestedPorts(), QList<quint16>{25});
    EXPECT_FALSE(world.app.statusBalls.last());
    EXPECT_EQ(world.app.statusTexts.last(), "");

    // The next run sends the refused form only: the network member got the entry once.
    engine.LancerTX();
    ASSERT_TRUE(waitForTheOutbox());
    EXPECT_EQ(boxes().size(), 2);
    EXPECT_EQ(servers().delivered(network).size(), 1);
    EXPECT_EQ(servers().delivered(behind).size(), 1);
    EXPECT_EQ(folderOf(id), "Sortie");
}

INSTANTIATE_TEST_SUITE_P(Server, RefusedForm,
                         ::testing::Values(SmtpTestServer::kRefusedPrefix, SmtpTestServer::kFailDataPrefix),
                         [](const auto &info) { return std::string(info.param == SmtpTestServer::kRefusedPrefix
                                                                       ? "Recipient" : "Data"); });

// A refusal for now ends the run; the next run, in the same program run, sends each form not yet accepted,
// once, and the entries behind.
TEST_F(SendRun, ARefusalForNowEndsTheRunAndTheRetrySendsEachFormOnce)
{
    const QString clear = SmtpTestServer::uniqueName("clair");
    const QString later = SmtpTestServer::uniqueName(SmtpTestServer::kLaterPrefix);
    const QString behind = SmtpTestServer::uniqueName("suivant");
    const auto ids = queueTwoFormsAndOneBehind(clear, later, behind);
    const auto &[id, behindId] = ids;
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains("refus temporaire")) << qPrintable(boxes()[0]);
    EXPECT_TRUE(boxes()[0].contains("451 4.3.0")) << qPrintable(boxes()[0]);
    EXPECT_EQ(servers().delivered(clear).size(), 1);
    expectOnlyTheClearFormWent(ids, later, behind);

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_EQ(servers().delivered(clear).size(), 1);
    EXPECT_EQ(servers().delivered(later).size(), 1);
    EXPECT_EQ(servers().delivered(behind).size(), 1);
    EXPECT_EQ(folderOf(id), "Envoye");
    EXPECT_EQ(folderOf(behindId), "Envoye");
    EXPECT_FALSE(QFileInfo::exists(engine.fclasseurs[userfolder::kSent] + "/" + id + "/envoi.dat"));
}

const QString kTooLargeReply =
    QString::fromUtf8("Réponse du serveur :\n552 5.3.4 Message size exceeds fixed maximum message size\n\n");
const QString kRunStays = QString::fromUtf8(
    "Les messages qui n'ont pas été envoyés restent dans le classeur « Sortie » ; ils partiront au prochain envoi "
    "(bouton « Envoi »), sans que ceux déjà reçus ne partent une seconde fois.");

// Messages refused for good in one run are told in one box for the run: those that met the same reply named
// together with it, each reply shown as the server sent it. The advice on attachments goes with a message too large
// only, not with the same code answered to a recipient whose mailbox is full. They stay in the outbox, and the
// entries behind go.
TEST_F(SendRun, RefusalsOfOneRunAreToldInOneBox)
{
    const QString tooLarge = SmtpTestServer::uniqueName(SmtpTestServer::kTooLargePrefix);
    const QString refused = SmtpTestServer::uniqueName(SmtpTestServer::kRefusedPrefix);
    const QString full = SmtpTestServer::uniqueName(SmtpTestServer::kFullMailboxPrefix);
    const QString behind = SmtpTestServer::uniqueName("suivant");
    QStringList kept;
    for (const QString &subject : {QString("Bilan 1"), QString("Bilan 2")})
        kept << queue({{"Subject", subject, ""}, {"To", at(tooLarge), "En Clair"}});
    kept << queue({{"Subject", "Adresse", ""}, {"To", at(refused), "En Clair"}});
    kept << queue({{"Subject", "Lettre", ""}, {"To", at(full), "En Clair"}});
    kept << queue({{"Subject", "Bilan 3", ""}, {"Cc", at(tooLarge), "En Clair"}, {"To", at(tooLarge), "ZELVARON"}},
                  {{"corpsbrut.txt", "#BINASCII1#\n#ENDBINASCII1#\n"}});
    const QString behindId = queue({{"Subject", "Suivant", ""}, {"To", at(behind), "En Clair"}});

    ASSERT_TRUE(sendTheOutbox());
    const QString tooLargeOnes = QString::fromUtf8(
        "Les messages « Bilan 1 », « Bilan 2 » et « Bilan 3 » n'ont pas été envoyés à tous leurs destinataires : le "
        "serveur d'envoi les trouve trop volumineux. Retirez ou réduisez leurs pièces jointes dans de nouveaux "
        "messages.\n\n");
    const QString wrongAddress = QString::fromUtf8(
        "Le message « Adresse » n'a pas été envoyé à tous ses destinataires : le serveur d'envoi a refusé une adresse. "
        "Vérifiez l'adresse de chaque destinataire, et votre adresse dans les Préférences, puis relancez l'envoi.\n\n"
        "Réponse du serveur :\n550 5.1.1 <%1>: Recipient address rejected: User unknown\n\n").arg(at(refused));
    const QString fullMailbox = QString::fromUtf8(
        "Le message « Lettre » n'a pas été envoyé à tous ses destinataires : le serveur d'envoi a refusé un de ses "
        "destinataires.\n\nRéponse du serveur :\n552 5.2.2 <%1>: Mailbox full\n\n").arg(at(full));
    EXPECT_EQ(boxes(), QStringList(tooLargeOnes + kTooLargeReply + wrongAddress + fullMailbox
                                   + QString::fromUtf8("Ces messages restent dans le classeur « Sortie ».")));
    for (const QString &id : kept)
        EXPECT_EQ(folderOf(id), "Sortie") << qPrintable(id);
    EXPECT_TRUE(servers().delivered(tooLarge).isEmpty());
    EXPECT_TRUE(servers().delivered(full).isEmpty());
    EXPECT_EQ(servers().delivered(behind).size(), 1);
    EXPECT_EQ(folderOf(behindId), "Envoye");

    // The next run meets the same refusals: one box again, and nothing else goes twice.
    ASSERT_TRUE(sendTheOutbox());
    EXPECT_EQ(boxes().size(), 2);
    for (const QString &id : kept)
        EXPECT_EQ(folderOf(id), "Sortie") << qPrintable(id);
    EXPECT_EQ(servers().delivered(behind).size(), 1);
}

// A server going down answers 421 and closes the line: the box shows its reply, not the closed line, in the same box
// as the refusals met before it; the entry it came with and those behind stay in the outbox.
TEST_F(SendRun, AServerClosingTheLineIsToldByItsOwnReply)
{
    const QString tooLarge = SmtpTestServer::uniqueName(SmtpTestServer::kTooLargePrefix);
    const QString closing = SmtpTestServer::uniqueName(SmtpTestServer::kClosingPrefix);
    const QString behind = SmtpTestServer::uniqueName("suivant");
    const QString refusedId = queue({{"Subject", "Bilan", ""}, {"To", at(tooLarge), "En Clair"}});
    const QString closedId = queue({{"Subject", "Compte rendu", ""}, {"To", at(closing), "En Clair"}});
    const QString behindId = queue({{"Subject", "Suivant", ""}, {"To", at(behind), "En Clair"}});

    ASSERT_TRUE(sendTheOutbox());
    const QString oneTooLarge = QString::fromUtf8(
        "Le message « Bilan » n'a pas été envoyé à tous ses destinataires : le serveur d'envoi le trouve trop "
        "volumineux. Retirez ou réduisez ses pièces jointes dans un nouveau message.\n\n");
    const QString closed = QString::fromUtf8(
        "Le message reste dans le classeur « Sortie ».\n\n"
        "Le serveur d'envoi ne prend pas de message pour le moment (refus temporaire). Relancez l'envoi plus tard.\n\n"
        "Réponse du serveur :\n421 4.3.2 Service shutting down, closing transmission channel\n\n");
    EXPECT_EQ(boxes(), QStringList(oneTooLarge + kTooLargeReply + closed + kRunStays));
    EXPECT_EQ(folderOf(refusedId), "Sortie");
    EXPECT_EQ(folderOf(closedId), "Sortie");
    EXPECT_EQ(folderOf(behindId), "Sortie");
    EXPECT_TRUE(servers().delivered(behind).isEmpty());
    EXPECT_FALSE(world.app.statusBalls.last());
}

// The account of one run does not outlive the setting: switched off, the next run sends without it.
TEST_F(SendRun, TheAccountIsNotKeptOnceAuthenticationIsSwitchedOff)
{
    const QString user = Pop3TestServer(QStringLiteral(ZEL_MAIL_SERVERS_ENV)).createAccount("s3cret").user;
    engine.fPrefAuthSMTP = true;
    engine.fPrefPOPuser = user;
    engine.fPrefPOPpassword = QStringLiteral("s3cret");
    const QString first = SmtpTestServer::uniqueName("premier");
    const QString second = SmtpTestServer::uniqueName("second");
    queue({{"Subject", "un", ""}, {"To", at(first), "En Clair"}});
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});
    engine.LancerTX();
    ASSERT_TRUE(waitForTheOutbox());

    engine.fPrefAuthSMTP = false;
    queue({{"Subject", "deux", ""}, {"To", at(second), "En Clair"}});
    engine.LancerTX();
    ASSERT_TRUE(waitForTheOutbox());

    ASSERT_EQ(servers().delivered(first).size(), 1);
    ASSERT_EQ(servers().delivered(second).size(), 1);
    EXPECT_EQ(servers().delivered(first)[0].session.value("auth"), user);
    EXPECT_EQ(servers().delivered(second)[0].session.value("auth"), "-");
    EXPECT_EQ(boxes(), QStringList());
}

// STARTTLS on the server: a certificate that verifies carries the account; one that does not ends the send
// before it, and the entry stays.
class StartTls : public SendRun, public ::testing::WithParamInterface<bool>
{
};

TEST_P(StartTls, VerifiesTheCertificateBeforeTheAccount)
{
    const bool trusted = GetParam();
    std::optional<TrustedAuthority> authority;
    if (trusted)
        authority.emplace(servers().authority());
    const QString user = Pop3TestServer(QStringLiteral(ZEL_MAIL_SERVERS_ENV)).createAccount("s3cret").user;
    engine.fPrefAuthSMTP = true;
    engine.fPrefPOPuser = user;
    engine.fPrefPOPpassword = QStringLiteral("s3cret");
    const QString to = SmtpTestServer::uniqueName("destinataire");
    const QString id = queue({{"Subject", "abc", ""}, {"To", at(to), "En Clair"}});
    PortRedirect redirect({{25, servers().port(Kind::Tls)}});

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    EXPECT_FALSE(world.app.statusBalls.last());
    for (const QString &box : boxes())
        EXPECT_FALSE(box.contains("s3cret"));
    if (trusted) {
        EXPECT_EQ(boxes(), QStringList());
        const auto box = servers().delivered(to);
        ASSERT_EQ(box.size(), 1);
        EXPECT_EQ(box[0].session.value("tls"), "yes");
        EXPECT_EQ(box[0].session.value("auth"), user);
        EXPECT_EQ(folderOf(id), "Envoye");
    } else {
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes()[0].contains(QString::fromUtf8("chiffrée"))) << qPrintable(boxes()[0]);
        EXPECT_TRUE(servers().authEntries(user).isEmpty());
        EXPECT_TRUE(servers().delivered(to).isEmpty());
        EXPECT_EQ(folderOf(id), "Sortie");
    }
}

INSTANTIATE_TEST_SUITE_P(Certificate, StartTls, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Trusted" : "Unverified"); });

TEST_F(SendRun, TheWholeOutboxGoesOutInOrderOverOneConnection)
{
    const QStringList names = {SmtpTestServer::uniqueName("premier"), SmtpTestServer::uniqueName("second"),
                               SmtpTestServer::uniqueName("troisieme")};
    QStringList ids;
    for (const QString &name : names)
        ids << queue({{"Subject", name, ""}, {"To", at(name), "En Clair"}});
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});
    smtp *previous = engine.fsmtp.get();

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    EXPECT_EQ(redirect.requestedPorts(), QList<quint16>{25});
    EXPECT_NE(engine.fsmtp.get(), previous);
    int lastSeq = 0;
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(folderOf(ids[i]), "Envoye");
        const auto box = servers().delivered(names[i]);
        ASSERT_EQ(box.size(), 1);
        EXPECT_GT(box[0].session.value("seq").toInt(), lastSeq);
        lastSeq = box[0].session.value("seq").toInt();
    }
    EXPECT_EQ(world.app.statusTexts, QStringList({"Envoi des messages en attente", ""}));
    EXPECT_EQ(world.app.statusBalls, QList<bool>({true, false}));
    EXPECT_EQ(boxes(), QStringList());
}

// Quitting while the server takes a form: the run ends once the server has answered, that form recorded, and
// nothing else goes, neither the entry's other forms nor the entries behind; the next run sends each of them once.
TEST_F(SendRun, FinishingSoonLetsTheFormWithTheServerGetItsAnswerAndSendsNothingFurther)
{
    const QString slow = SmtpTestServer::uniqueName(SmtpTestServer::kSlowPrefix);
    const QString network = SmtpTestServer::uniqueName("reseau");
    const QString behind = SmtpTestServer::uniqueName("suivant");
    const auto ids = queueTwoFormsAndOneBehind(slow, network, behind);
    const auto &[id, behindId] = ids;
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();
    smtp &client = *engine.fsmtp;
    EXPECT_FALSE(client.finishSoon()) << "nothing is with the server while connecting";
    ASSERT_TRUE(waitUntil([&] { return servers().delivered(slow).size() == 1; }));
    QSignalSpy ended(&client, &smtp::runEnded);
    ASSERT_TRUE(client.finishSoon());
    ASSERT_TRUE(servers().answer(slow));

    ASSERT_TRUE(ended.wait(60000));
    EXPECT_FALSE(client.fSendnProgress);
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(world.app.statusTexts.last(), "");
    EXPECT_FALSE(world.app.statusBalls.last());
    EXPECT_EQ(servers().delivered(slow).size(), 1);
    expectOnlyTheClearFormWent(ids, network, behind);
    EXPECT_FALSE(client.finishSoon()) << "the run is over";

    engine.LancerTX();
    ASSERT_TRUE(waitForTheOutbox());
    EXPECT_EQ(boxes(), QStringList());
    EXPECT_EQ(servers().delivered(slow).size(), 1);
    EXPECT_EQ(servers().delivered(network).size(), 1);
    EXPECT_EQ(servers().delivered(behind).size(), 1);
    EXPECT_EQ(folderOf(id), "Envoye");
    EXPECT_EQ(folderOf(behindId), "Envoye");
}

// While a transfer runs, a send run only closes the outbox window.
class TransferRunning : public SendRun, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TransferRunning, OnlyTheOutboxWindowCloses)
{
    queue({{"Subject", "abc", ""}, {"To", at(SmtpTestServer::uniqueName("attente")), "En Clair"}});
    engine.ShowClasseurWindow(userfolder::kOutbox);
    ASSERT_NE(engine.fclasseurwindow[userfolder::kOutbox], nullptr);
    if (GetParam())
        engine.fpop->fReceiveInProgress = true;
    else
        engine.fsmtp->fSendnProgress = true;
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();
    waitUntil([] { return false; }, 200); // time for a connection that should not come

    EXPECT_EQ(engine.fclasseurwindow[userfolder::kOutbox], nullptr);
    EXPECT_TRUE(redirect.requestedPorts().isEmpty());
    EXPECT_TRUE(world.app.statusTexts.isEmpty());
    EXPECT_TRUE(world.app.statusBalls.isEmpty());
    EXPECT_TRUE(engine.fcurrenttxmessage.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Flag, TransferRunning, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "Receiving" : "Sending"); });

TEST_F(SendRun, AnEntryWithoutRecipientsStaysAndTheUserIsTold)
{
    const QString id = queue({{"Subject", "Brouillon", ""}, {"To", at("x"), "Inconnu"}});
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();

    EXPECT_FALSE(engine.fsmtp->fSendnProgress);
    EXPECT_TRUE(redirect.requestedPorts().isEmpty());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains(QString::fromUtf8("« Brouillon » n'a aucun destinataire")));
    EXPECT_EQ(folderOf(id), "Sortie");
}

// A row without an address (a reply to a message that had no sender) names nobody: no server is asked to take it.
TEST_F(SendRun, ARowWithoutAddressIsNoRecipient)
{
    const QString other = SmtpTestServer::uniqueName("autre");
    const QString nobody = queue({{"Subject", "Personne", ""}, {"To", "", "En Clair"}});
    const QString oneOfTwo = queue({{"Subject", "Un des deux", ""}, {"To", " ", "En Clair"}, {"Cc", at(other), "En Clair"}});
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains(QString::fromUtf8("« Personne » n'a aucun destinataire"))) << qPrintable(boxes()[0]);
    EXPECT_EQ(folderOf(nobody), "Sortie");
    EXPECT_EQ(servers().delivered(other).size(), 1);
    EXPECT_EQ(folderOf(oneOfTwo), "Envoye");
}

// Entries that cannot go (no recipient, an unreadable database) are told, one box each, and those behind go.
TEST_F(SendRun, EntriesThatCannotGoDoNotBlockTheOnesBehind)
{
    const QString behind = SmtpTestServer::uniqueName("suivant");
    const QString noRecipient = queue({{"Subject", "Brouillon", ""}});
    const QString unreadable = queue({{"Subject", "Abime", ""}, {"To", at("x"), "En Clair"}});
    write(outboxDir(unreadable) + "/infos2.rdb", "ceci n'est pas une base");
    const QString behindId = queue({{"Subject", "Suivant", ""}, {"To", at(behind), "En Clair"}});
    PortRedirect redirect({{25, servers().port(Kind::Plain)}});

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    ASSERT_EQ(boxes().size(), 2);
    EXPECT_TRUE(boxes()[0].contains("Brouillon")) << qPrintable(boxes()[0]);
    EXPECT_TRUE(boxes()[1].contains(unreadable)) << qPrintable(boxes()[1]);
    EXPECT_EQ(folderOf(noRecipient), "Sortie");
    EXPECT_EQ(folderOf(unreadable), "Sortie");
    EXPECT_EQ(servers().delivered(behind).size(), 1);
    EXPECT_EQ(folderOf(behindId), "Envoye");
}

TEST_F(SendRun, AServerThatCannotBeReachedEndsTheSend)
{
    const QString id = queue({{"Subject", "abc", ""}, {"To", at(SmtpTestServer::uniqueName("loin")), "En Clair"}});
    PortRedirect redirect({}); // nothing behind port 25

    engine.LancerTX();

    ASSERT_TRUE(waitForTheOutbox());
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].contains(QString::fromUtf8("n'a pas pu être joint"))) << qPrintable(boxes()[0]);
    EXPECT_FALSE(world.app.statusBalls.last());
    EXPECT_EQ(folderOf(id), "Sortie");
}

} // namespace
