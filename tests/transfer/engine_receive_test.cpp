// A collection through the engine itself, from the private Dovecot server: messages stored, processed, indexed
// and shown, as another program and the user see them afterwards.
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "platform/files.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"
#include "transfer/pop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

namespace {

using Kind = RecordingUiServices::Kind;

const QByteArray kReport = "From: Laboratoire <labo@example.org>\r\n"
                           "Subject: Bilan de M. Dupont\r\n"
                           "Date: Mon, 5 Mar 2012 09:12:00 +0100\r\n"
                           "MIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"m\"\r\n"
                           "\r\n"
                           "--m\r\n"
                           "Content-Type: text/plain; charset=us-ascii\r\n"
                           "\r\n"
                           "Bilan sanguin normal.\r\n"
                           "--m\r\n"
                           "Content-Type: application/pdf; name=\"bilan.pdf\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n"
                           "\r\n"
                           "JVBERi0xLjQK\r\n"
                           "--m--\r\n";
const QByteArray kNote = "From: Dr Martin <martin@example.org>\r\n"
                         "Subject: Rendez-vous\r\n"
                         "Date: Mon, 5 Mar 2012 09:30:00 +0100\r\n"
                         "\r\n"
                         "A jeudi.\r\n";

TEST(EngineReceive, MessagesAreProcessedIndexedAndShownBeforeTheServerLetsThemGo)
{
    Pop3TestServer server{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    ASSERT_TRUE(server.isValid());
    Pop3TestServer::Account account = server.createAccount();
    server.deliver(account, kReport);
    server.deliver(account, kNote);

    zeltest::TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().c_str());
    const QString root = qtest::qpath(home.path());
    QDir().mkpath(root + "/keys");
    EngineWorld world(QDateTime(QDate(2012, 3, 5), QTime(10, 0, 7)));
    gestionmail engine(world.services());
    world.windows.engine = &engine;
    ASSERT_EQ(engine.initcreate(root + "/Utilisateur1"), 0);
    world.keys.fKeyFolderPath = root + "/keys/";

    // As LancerRX would, but on the test server's port.
    engine.fpop->Address = QStringLiteral("127.0.0.1");
    engine.fpop->Port = server.plainPort();
    engine.fpop->username = account.user;
    engine.fpop->password = account.password;
    engine.fpop->fReceiveInProgress = true;
    QSignalSpy ended(engine.fpop.get(), &POP3Socket::disconnected);
    engine.fpop->Connect();
    ASSERT_TRUE(ended.wait(30000));

    const QString inbox = root + "/Utilisateur1/Entree";
    EXPECT_EQ(qtest::sqliteCli(root + "/Utilisateur1/toc2.rdb",
                               "select classeur, dossier, subject, nbpj, statut from messages order by dossier"),
              "Entree|20120305-100007-1000|Rendez-vous|0|0\n"
              "Entree|20120305-100007-1001|Bilan de M. Dupont|1|0");
    EXPECT_EQ(files::readAll(inbox + "/20120305-100007-1001/corps.txt"), "Bilan sanguin normal.");
    EXPECT_TRUE(QFileInfo::exists(inbox + "/20120305-100007-1001/PJ/bilan.pdf"));
    EXPECT_TRUE(server.mailbox(account).isEmpty());

    EXPECT_EQ(world.ui.count(Kind::Beep), 1);
    ASSERT_EQ(world.windows.folderWindows.size(), 1u);
    EXPECT_EQ(world.windows.folderWindows[0]->fnumclasseur, 1);
    EXPECT_EQ(files::readAll(root + "/keys/zelmora-a.txt"), "NbMessage=2");
    EXPECT_EQ(world.app.statusTexts.last(), "");
    EXPECT_FALSE(engine.fpop->fReceiveInProgress);
    qputenv("HOME", oldHome);
}

} // namespace
