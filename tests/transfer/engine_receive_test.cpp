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
// those messages by their unique ids and sizes, the ones that a listing of part of the mailbox does not reach included.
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

// The unique ids kept across sessions, against a server whose ids, sizes, listings and counts the test writes: a
// message leaves the server unfetched only when this store holds it, listed under the id and at the size it had when
// stored, whatever ids the server gives again or shares, whatever sizes it lists and whatever count it claims. Each
// session is given the messages that arrive before it, how the server lists and counts them, how it ends, the
// commands it must send of RETR and DELE and the status line it leaves (when the case gives one). Rows written by the
// version before (a table of ids alone) are trusted no more.
struct KeptIdsCase
{
    const char *name;
    struct Session
    {
        QList<ScriptedMailbox::Message> arriving{};
        ScriptedMailbox::Cut cut = ScriptedMailbox::Cut::None;
        QStringList retrieveAndDelete{};
        QByteArray claimedCount{};
        int firstNumber = 1;
        bool refuseList = false;
        const char *status = nullptr;
        const char *before = nullptr; // SQL run on the index with the sqlite3 CLI before the session, %1 the account
    };
    QList<Session> sessions;
    QStringList subjects; // stored in the end
    int window = 0;       // the most messages a session takes into account; 0: the client's own
};

ScriptedMailbox::Message mail(const char *uniqueId, const char *subject)
{
    return {uniqueId, QByteArray("From: labo@example.org\r\nSubject: ") + subject + "\r\n\r\nTexte.\r\n", {}};
}

const QStringList kBothTaken{"RETR 2", "DELE 2", "RETR 1", "DELE 1"};
const QStringList kThreeTaken = QStringList{"RETR 4", "DELE 4", "RETR 3", "DELE 3"} + QStringList{"RETR 2", "DELE 2"};
using Cut = ScriptedMailbox::Cut;

// Three messages numbered 2 to 4, under the count STAT claims.
KeptIdsCase listedUnderAClaimedCount(const char *name, const char *count)
{
    return {name,
            {{.arriving = {mail("a", "m1"), mail("b", "m2"), mail("c", "m3")},
              .retrieveAndDelete = kThreeTaken,
              .claimedCount = count,
              .firstNumber = 2,
              .status = "Le serveur annonce %1 messages et en liste 3 ; seuls les messages listés sont relevés"}},
            {"m1", "m2", "m3"}};
}

const KeptIdsCase kKeptIdsCases[] = {
    {"QuitAcknowledged", {{{mail("a", "m1"), mail("b", "m2")}, Cut::None, kBothTaken}}, {"m1", "m2"}},
    {"QuitCut",
     {{{mail("a", "m1"), mail("b", "m2")}, Cut::AtQuit, kBothTaken}, {{}, Cut::None, {"DELE 2", "DELE 1"}}},
     {"m1", "m2"}},
    {"IdReusedAfterAnAcknowledgedQuit",
     {{{mail("a", "m1")}, Cut::None, {"RETR 1", "DELE 1"}}, {{mail("a", "m2")}, Cut::None, {"RETR 1", "DELE 1"}}},
     {"m1", "m2"}},
    // The server carried out the deletions but the line was cut before it said so; it then gives the ids again to
    // new messages, listed at other sizes.
    {"IdsReusedAfterAQuitCutOnceCarriedOut",
     {{{mail("a", "m1"), mail("b", "m2")}, Cut::AfterQuit, kBothTaken},
      {{mail("a", "m3 plus long"), mail("b", "m4 plus long")}, Cut::None, kBothTaken}},
     {"m1", "m2", "m3 plus long", "m4 plus long"}},
    // Two messages under one id have none: cut before QUIT, both are fetched again; the one with an id of its own
    // is not.
    {"IdSharedByTwoMessages",
     {{{mail("x", "m1"), mail("x", "m2"), mail("y", "m3")}, Cut::AtQuit, QStringList{"RETR 3", "DELE 3"} + kBothTaken},
      {{}, Cut::None, QStringList{"DELE 3"} + kBothTaken}},
     {"m1", "m1", "m2", "m2", "m3"}},
    // Shared with a message below the window: the one in it has no id either.
    {"IdSharedAcrossTheWindowsEdge",
     {{{mail("x", "m1"), mail("x", "m2")}, Cut::AtQuit, {"RETR 2", "DELE 2"}},
      {{}, Cut::None, {"RETR 2", "DELE 2"}},
      {{}, Cut::None, {"RETR 1", "DELE 1"}}},
     {"m1", "m2", "m2"},
     1},
    // A kept id found shared in the window is forgotten: a message that comes under it later is fetched. The id
    // below the window stays kept for the session that reaches it.
    {"KeptIdSharedInAWindowedListing",
     {{{mail("c", "m0"), mail("a", "m1")}, Cut::AtQuit, kBothTaken},
      {{mail("a", "m2")}, Cut::None, {"RETR 3", "DELE 3", "RETR 2", "DELE 2"}},
      {{mail("a", "m3")}, Cut::None, {"RETR 2", "DELE 2", "DELE 1"}}},
     {"m0", "m1", "m1", "m2", "m3"},
     2},
    // Ids are the server's bytes: one that is not printable ASCII names nothing, nor does its look-alike in UTF-8.
    {"IdOutsidePrintableAscii",
     {{{mail("\xff-a", "m1")}, Cut::AtQuit, {"RETR 1", "DELE 1"}},
      {{mail("\xef\xbf\xbd-a", "m2")}, Cut::None, kBothTaken}},
     {"m1", "m1", "m2"}},
    // The version before kept the ids of its last collection beyond its acknowledged QUIT.
    {"RowOfThePreviousVersion",
     {{{mail("a", "m1")}, Cut::None, {"RETR 1", "DELE 1"}},
      {.arriving = {mail("a", "m2")},
       .retrieveAndDelete = {"RETR 1", "DELE 1"},
       .before = "create table if not exists receptions (compte varchar, uidl varchar, dossier varchar);"
                 "insert into receptions values ('%1', 'a', '20120305-100007-1000');"}},
     {"m1", "m2"}},
    // Without sizes nothing tells a kept message from a new one under its id: fetched again.
    {"ListedByIdsAlone",
     {{.arriving = {mail("a", "m1"), mail("b", "m2")},
       .cut = Cut::AtQuit,
       .retrieveAndDelete = kBothTaken,
       .claimedCount = "5",
       .refuseList = true,
       .status = "Le serveur annonce %1 messages et en liste 2 ; seuls les messages listés sont relevés"},
      {.retrieveAndDelete = kBothTaken, .refuseList = true}},
     {"m1", "m1", "m2", "m2"}},
    // The listing names the messages, whatever count STAT claims: only they are asked for.
    listedUnderAClaimedCount("CountAtTheLargestInt", "2147483647"),
    listedUnderAClaimedCount("CountPastTheLargestInt", "4294967295"),
    listedUnderAClaimedCount("CountBelowZero", "-5"),
    // A message numbered at the largest int, in a session cut once its ids are listed; then numbered 1.
    {"NumberAtTheLargestInt",
     {{{mail("a", "m1")}, Cut::AtQuit, {"RETR 1", "DELE 1"}},
      {.cut = Cut::AfterUniqueIds, .claimedCount = "2147483647", .firstNumber = 2147483647},
      {{}, Cut::None, {"DELE 1"}}},
     {"m1"}},
};

class KeptIds : public EngineReceive, public ::testing::WithParamInterface<KeptIdsCase>
{
};

TEST_P(KeptIds, NothingLeavesTheServerUnstoredAndNothingIsStoredTwiceByItsId)
{
    ScriptedMailbox server;
    if (GetParam().window > 0)
        engine.fpop->maxListedMessages = GetParam().window;
    for (const KeptIdsCase::Session &session : GetParam().sessions) {
        if (session.before)
            index(QString::fromUtf8(session.before).arg(account.user + "@127.0.0.1"));
        server.mailbox += session.arriving;
        server.cut = session.cut;
        server.claimedCount = session.claimedCount;
        server.firstNumber = session.firstNumber;
        server.refuseList = session.refuseList;
        collect(server.port());
        SCOPED_TRACE(server.sessions().last().join(',').toStdString());
        EXPECT_EQ(server.sessions().last().filter(QRegularExpression("^(RETR|DELE) ")), session.retrieveAndDelete);
        if (session.status) {
            EXPECT_EQ(world.app.statusTexts.last(), QString::fromUtf8(session.status).arg(session.claimedCount));
        }
    }
    EXPECT_EQ(index("select subject from messages order by subject").split(u'\n'), GetParam().subjects);
    EXPECT_TRUE(server.mailbox.isEmpty());
    // The server carried out every deletion: no id is kept for it, nor any of the version before.
    EXPECT_EQ(index("select count(*) from copies_serveur"), "0");
    EXPECT_EQ(index("select count(*) from sqlite_master where name='receptions'"), "0");
}

INSTANTIATE_TEST_SUITE_P(Sessions, KeptIds, ::testing::ValuesIn(kKeptIdsCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A message that came too large is not fetched again while the server lists it under its id at the size it listed
// then: every collection still tells it. Once the server lists it no more, its id is forgotten.
TEST_F(EngineReceive, AMessageFoundTooLargeIsNotFetchedAgainWhileListedAsItWas)
{
    ScriptedMailbox server;
    QByteArray scan = "From: imagerie@example.org\r\nSubject: scanner\r\n\r\n";
    while (scan.size() < 3 << 20)
        scan += QByteArray(78, 'i') + "\r\n";
    server.mailbox = {mail("a", "m1"), {"scan", scan, "2000"}};
    engine.fpop->maxMessageBytes = 1 << 20;
    const QString said = QString::fromUtf8("Le message %1 (3 Mo) dépasse la taille que le programme accepte (1 Mo) ; "
                                           "il reste sur le serveur");
    const auto heard = [&] { return server.sessions().last().filter(QRegularExpression("^(RETR|DELE) ")); };

    collect(server.port());
    EXPECT_EQ(heard(), QStringList({"RETR 2", "RETR 1", "DELE 1"}));
    EXPECT_EQ(world.app.statusTexts.last(), said.arg(2));

    server.mailbox += mail("b", "m2");
    collect(server.port());
    EXPECT_EQ(heard(), QStringList({"RETR 2", "DELE 2"}));
    EXPECT_EQ(world.app.statusTexts.last(), said.arg(1));
    EXPECT_EQ(index("select uidl, taille, dossier is null from copies_serveur"), "scan|2000|1");

    server.mailbox = {mail("c", "m3")};
    collect(server.port());
    EXPECT_EQ(heard(), QStringList({"RETR 1", "DELE 1"}));
    EXPECT_EQ(index("select count(*) from copies_serveur"), "0");
    EXPECT_EQ(index("select subject from messages order by subject").split(u'\n'), QStringList({"m1", "m2", "m3"}));
}

} // namespace
