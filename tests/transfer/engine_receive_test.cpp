// A collection through the engine itself, from the private Dovecot server: messages stored, processed, indexed
// and shown, as another program and the user see them afterwards.
#include "engine/gestionmail.h"

#include "engine/testing/engine_doubles.h"
#include "platform/files.h"
#include "platform/testing/pop3relay.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "scripted_mailbox.h"
#include "temp_dir.h"
#include "transfer/pop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>

#include <limits>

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

class EngineReceive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isValid());
        account = server.createAccount();
        qputenv("HOME", home.path().c_str());
        QDir().mkpath(root + "/keys");
        world.windows.engine = &engine;
        ASSERT_EQ(engine.initcreate(root + "/Utilisateur1"), 0);
        world.keys.fKeyFolderPath = root + "/keys/";
    }
    void TearDown() override { qputenv("HOME", oldHome); }

    // As LancerRX would, but on the test server's port (or a relay's before it), and to its end.
    void collect(quint16 port)
    {
        engine.fpop->Address = QStringLiteral("127.0.0.1");
        engine.fpop->Port = port;
        engine.fpop->username = account.user;
        engine.fpop->password = account.password;
        engine.fpop->fReceiveInProgress = true;
        QSignalSpy ended(engine.fpop.get(), &POP3Socket::disconnected);
        engine.fpop->Connect();
        ASSERT_TRUE(ended.wait(30000));
    }

    QString index(const QString &query) const { return qtest::sqliteCli(root + "/Utilisateur1/toc2.rdb", query); }

    Pop3TestServer server{QStringLiteral(ZEL_MAIL_SERVERS_ENV)};
    Pop3TestServer::Account account;
    zeltest::TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QString root = qtest::qpath(home.path());
    EngineWorld world{QDateTime(QDate(2012, 3, 5), QTime(10, 0, 7))};
    gestionmail engine{world.services()};
};

TEST_F(EngineReceive, MessagesAreProcessedIndexedAndShownBeforeTheServerLetsThemGo)
{
    server.deliver(account, kReport);
    server.deliver(account, kNote);

    collect(server.plainPort());

    const QString inbox = root + "/Utilisateur1/Entree";
    EXPECT_EQ(index("select classeur, dossier, subject, nbpj, statut from messages order by dossier"),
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
}

// A mailbox beyond what one session takes into account is collected over several, the highest numbers first, each
// message once. A session cut at its QUIT leaves what it stored on the server; the sessions after it recognise
// those messages by their unique ids, the ones that a listing of part of the mailbox does not reach included.
TEST_F(EngineReceive, AMailboxBeyondOneSessionIsCollectedOverSeveralEachMessageOnce)
{
    const auto note = [](int n) {
        return "From: labo@example.org\r\nSubject: m" + QByteArray::number(n) + "\r\n\r\nTexte.\r\n";
    };
    for (int n = 1; n <= 5; ++n)
        server.deliver(account, note(n));
    engine.fpop->maxListedMessages = 3;
    Pop3Relay relay(server.plainPort());
    relay.cut("QUIT");
    const auto subjects = [&] { return index("select subject from messages order by subject").split(u'\n'); };
    const auto onServer = [&] { return server.mailbox(account).size(); };

    // m5, m4 and m3 are stored; without QUIT, the server keeps them.
    collect(relay.port());
    EXPECT_EQ(subjects(), QStringList({"m3", "m4", "m5"}));
    EXPECT_EQ(onServer(), 5);
    EXPECT_EQ(world.app.statusTexts.last(),
              QString::fromUtf8("Le serveur annonce 5 messages : cette relève prend les 3 derniers, les 2 autres "
                                "restent sur le serveur pour les relèves suivantes"));

    // Two more come: this session lists 7, 6 and 5 only, deletes m5 as stored and stores m7 and m6.
    server.deliver(account, note(6));
    server.deliver(account, note(7));
    collect(relay.port());
    EXPECT_EQ(subjects(), QStringList({"m3", "m4", "m5", "m6", "m7"}));
    EXPECT_EQ(onServer(), 4);

    // Then m4 and m3, stored two sessions ago, are deleted as such, m2 stored; and last m1.
    collect(relay.port());
    EXPECT_EQ(onServer(), 1);
    collect(relay.port());
    EXPECT_EQ(subjects(), QStringList({"m1", "m2", "m3", "m4", "m5", "m6", "m7"}));
    EXPECT_EQ(onServer(), 0);
    EXPECT_EQ(world.app.statusTexts.last(), "");
    ASSERT_EQ(relay.sessions().size(), 4);
    EXPECT_EQ(relay.sessions().at(2).filter(QRegularExpression("^(RETR|DELE)")),
              QStringList({"DELE 4", "DELE 3", "RETR 2", "DELE 2"}));
}

// The unique ids kept across sessions, against a server whose ids and counts the test writes: a message leaves the
// server unfetched only when this store holds it, whatever ids the server gives again or shares and whatever count
// it claims. Each session is given the messages that arrive before it, how it ends, and the commands it must send
// of RETR and DELE.
struct KeptIdsCase
{
    const char *name;
    struct Session
    {
        QList<ScriptedMailbox::Message> arriving;
        ScriptedMailbox::Cut cut = ScriptedMailbox::Cut::None;
        QStringList retrieveAndDelete;
        int claimedCount = 0;
    };
    QList<Session> sessions;
    QStringList subjects; // stored in the end
};

ScriptedMailbox::Message mail(const char *uniqueId, const char *subject)
{
    return {uniqueId, QByteArray("From: labo@example.org\r\nSubject: ") + subject + "\r\n\r\nTexte.\r\n"};
}

const QStringList kBothTaken{"RETR 2", "DELE 2", "RETR 1", "DELE 1"};
const int kLargestCount = std::numeric_limits<int>::max();
using Cut = ScriptedMailbox::Cut;

const KeptIdsCase kKeptIdsCases[] = {
    {"QuitAcknowledged", {{{mail("a", "m1"), mail("b", "m2")}, Cut::None, kBothTaken}}, {"m1", "m2"}},
    {"QuitCut",
     {{{mail("a", "m1"), mail("b", "m2")}, Cut::AtQuit, kBothTaken}, {{}, Cut::None, {"DELE 2", "DELE 1"}}},
     {"m1", "m2"}},
    {"IdReusedAfterAnAcknowledgedQuit",
     {{{mail("a", "m1")}, Cut::None, {"RETR 1", "DELE 1"}}, {{mail("a", "m2")}, Cut::None, {"RETR 1", "DELE 1"}}},
     {"m1", "m2"}},
    // Two messages under one id have none: cut before QUIT, both are fetched again; the one with an id of its own
    // is not.
    {"IdSharedByTwoMessages",
     {{{mail("x", "m1"), mail("x", "m2"), mail("y", "m3")}, Cut::AtQuit, QStringList{"RETR 3", "DELE 3"} + kBothTaken},
      {{}, Cut::None, QStringList{"DELE 3"} + kBothTaken}},
     {"m1", "m1", "m2", "m2", "m3"}},
    {"CountAtTheLargestInt",
     {{{mail("a", "m1")}, Cut::AtQuit, {"RETR 1", "DELE 1"}},
      {{}, Cut::AfterUniqueIds, {}, kLargestCount},
      {{}, Cut::None, {"DELE 1"}}},
     {"m1"}},
};

class KeptIds : public EngineReceive, public ::testing::WithParamInterface<KeptIdsCase>
{
};

TEST_P(KeptIds, NothingLeavesTheServerUnstoredAndNothingIsStoredTwiceByItsId)
{
    ScriptedMailbox server;
    for (const KeptIdsCase::Session &session : GetParam().sessions) {
        server.mailbox += session.arriving;
        server.cut = session.cut;
        server.claimedCount = session.claimedCount;
        collect(server.port());
        SCOPED_TRACE(server.sessions().last().join(',').toStdString());
        EXPECT_EQ(server.sessions().last().filter(QRegularExpression("^(RETR|DELE) ")), session.retrieveAndDelete);
    }
    EXPECT_EQ(index("select subject from messages order by subject").split(u'\n'), GetParam().subjects);
    EXPECT_TRUE(server.mailbox.isEmpty());
    // The server carried out every deletion: no id is kept for it.
    EXPECT_EQ(index("select count(*) from receptions"), "0");
}

INSTANTIATE_TEST_SUITE_P(Sessions, KeptIds, ::testing::ValuesIn(kKeptIdsCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
