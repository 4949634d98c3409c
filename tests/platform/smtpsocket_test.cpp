// SMTP sessions against the private aiosmtpd servers, and against peers that misbehave.
#include "platform/smtpsocket.h"

#include "platform/smtpreply.h"

#include "platform/testing/answeringpeer.h"
#include "platform/testing/fakeclock.h"
#include "platform/testing/mailoracle.h"
#include "platform/testing/pop3testserver.h"
#include "platform/testing/qtprinters.h"
#include "platform/testing/smtptestserver.h"
#include "platform/testing/trustedauthority.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <unistd.h>

#include <fstream>
#include <optional>

namespace {

using Kind = SmtpTestServer::Kind;

// How long a session may take before it counts as stuck: far beyond what it takes on a machine busy several times
// over.
constexpr int kSessionCapMs = 60000;

// Runs the event loop until the session has ended one way or the other, or the cap is reached. In turns of an event
// loop of its own: QTest::qWaitFor sleeps between its turns, which every piece of a reply cut small would pay for.
void waitForTheEnd(QSignalSpy &sent, const QSignalSpy &failed)
{
    // The cap is measured in real elapsed time with its own timer, not on the FakeClock a session
    // is given, so a session stuck on real sockets still runs into kSessionCapMs.
    QElapsedTimer clock;
    clock.start();
    // QSignalSpy::wait runs a local event loop for up to 100 ms, and that loop also delivers
    // sessionFailed; the condition re-checks both spies after every turn and stops once either
    // holds a record.
    while (sent.isEmpty() && failed.isEmpty() && clock.elapsed() < kSessionCapMs)
        sent.wait(100);
    // Reaching the cap records a test failure here but returns normally, so the caller's own
    // checks still run on whatever the spies hold.
    EXPECT_TRUE(!sent.isEmpty() || !failed.isEmpty()) << "the session has not ended";
}

// A function-local static builds the description of the servers once, on first use; every test in
// the file then shares that one instance.
const SmtpTestServer &servers()
{
    static const SmtpTestServer instance(QStringLiteral(ZEL_MAIL_SERVERS_ENV));
    return instance;
}

// Builds a message from a fixed sender to each name under the example.org domain, with a body
// whose lines start with one and with two points, so that every delivery also shows whether
// leading points come back unchanged.
OutgoingMail mailTo(const QStringList &recipients, const QString &subject)
{
    OutgoingMail mail;
    mail.FromAddress = QStringLiteral("cabinet@example.org");
    mail.Subject = subject;
    for (const QString &recipient : recipients)
        mail.AddRecipient(recipient + QStringLiteral("@example.org"));
    // The body has bare LF line ends; SendsTheQueueOverOneConnection expects these same lines back
    // ending in CRLF, with their leading points as written.
    mail.BodyPlainText = QStringLiteral("Texte de %1\n.ligne qui commence par un point\n..et par deux\n").arg(subject);
    return mail;
}

// Fixture for sessions against the running test servers: it holds the fake clock handed to each
// client, the account name made for it, and the results of the latest run, which each call to run
// overwrites.
class SmtpSession : public ::testing::Test
{
protected:
    // The fake clock starts at a fixed moment, so the Date header of a delivered message can be
    // compared with clock.now() exactly.
    SmtpSession() : clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0))) {}

    // Each test stops here, before any connection is tried, when the description of the servers is
    // not valid.
    void SetUp() override { ASSERT_TRUE(servers().isValid()) << "the SMTP test servers are not running"; }

    // A client for that server, with an account of its own when `password` is given.
    std::unique_ptr<SMTPSocket> client(Kind kind, const QString &password = {})
    {
        auto socket = std::make_unique<SMTPSocket>(clock);
        socket->Address = QStringLiteral("127.0.0.1");
        socket->Port = servers().port(kind);
        // Only a null password skips the account; an empty but non-null string would still create
        // one and set it on the client.
        if (!password.isNull()) {
            // The account is always created with this fixed password, whatever was passed; the
            // client then logs in with the given one, so passing another password makes the login
            // fail, which ARefusedAccountEndsTheSession relies on.
            user = Pop3TestServer(QStringLiteral(ZEL_MAIL_SERVERS_ENV)).createAccount(QStringLiteral("s3cret pass")).user;
            socket->Username = user;
            socket->Password = password;
        }
        return socket;
    }

    // Runs the session until the queue is done or the session fails.
    void run(SMTPSocket &socket)
    {
        // The spies are attached before SendMail, so a signal emitted during the call itself is
        // still recorded.
        QSignalSpy sent(&socket, &SMTPSocket::mailSent);
        QSignalSpy failed(&socket, &SMTPSocket::sessionFailed);
        socket.SendMail();
        waitForTheEnd(sent, failed);
        mailSentCount = sent.size();
        // Cleared on every run, so a second run on the same fixture reports only its own failures.
        failures.clear();
        // Each sessionFailed record holds the failure kind first and the server's text second.
        for (const QList<QVariant> &failure : failed)
            failures.append({failure.at(0).value<SMTPSocket::Failure>(), failure.at(1).toString()});
    }

    FakeClock clock;
    // The name of the account last made by client, used to look up deliveries and authentication
    // log entries for it.
    QString user;
    int mailSentCount = 0;
    QList<QPair<SMTPSocket::Failure, QString>> failures;
};

TEST_F(SmtpSession, SendsTheQueueOverOneConnection)
{
    const QString first = SmtpTestServer::uniqueName(QStringLiteral("first"));
    const QString second = SmtpTestServer::uniqueName(QStringLiteral("second"));
    auto socket = client(Kind::Plain, QStringLiteral("s3cret pass"));
    OutgoingMail copies = mailTo({first}, QStringLiteral("un"));
    copies.AddCCRecipient(second + QStringLiteral("@example.org"));
    socket->Messages = {copies, mailTo({second}, QStringLiteral("deux"))};

    run(*socket);

    // One mailSent for a queue of two messages: the signal comes once per session, and EmptyQueue
    // expects one even with nothing to send.
    EXPECT_EQ(mailSentCount, 1);
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_TRUE(socket->Messages.isEmpty());
    const auto firstBox = servers().delivered(first);
    const auto secondBox = servers().delivered(second);
    ASSERT_EQ(firstBox.size(), 1);
    ASSERT_EQ(secondBox.size(), 2);
    EXPECT_EQ(firstBox[0].session.value("auth"), user);
    EXPECT_EQ(firstBox[0].session.value("from"), "<cabinet@example.org>");
    // The two copies of the first message carry the same seq, and the second message a greater
    // one, as the test name states for one connection.
    EXPECT_EQ(firstBox[0].session.value("seq"), secondBox[0].session.value("seq"));
    EXPECT_LT(secondBox[0].session.value("seq").toInt(), secondBox[1].session.value("seq").toInt());
    const ParsedMail parsed = parseMail(secondBox[1].message);
    EXPECT_EQ(parsed.values("Subject"), QStringList({"deux"}));
    // The Date header comes from the fake clock, so its RFC 2822 text must match clock.now()
    // exactly.
    EXPECT_EQ(parsed.values("Date"), QStringList({clock.now().toString(Qt::RFC2822Date)}));
    // The lines that start with a point arrive as they were written.
    ASSERT_EQ(parsed.parts.size(), 1);
    EXPECT_EQ(parsed.parts[0].payload, "Texte de deux\r\n.ligne qui commence par un point\r\n..et par deux\r\n");
}

// Messages appended when the queue runs dry go over the same session; a send started while the last session
// only waits for its QUIT reply is not lost.
TEST_F(SmtpSession, TheQueueIsRefilledAndTheNextSendFollowsAtOnce)
{
    const QString first = SmtpTestServer::uniqueName(QStringLiteral("first"));
    const QString second = SmtpTestServer::uniqueName(QStringLiteral("second"));
    const QString third = SmtpTestServer::uniqueName(QStringLiteral("third"));
    auto socket = client(Kind::Plain);
    socket->Messages = {mailTo({first}, QStringLiteral("un"))};
    int refills = 0;
    // needMessages fires when the queue runs dry; only its first firing appends a message, so
    // later firings leave the queue empty and the session can finish.
    QObject::connect(socket.get(), &SMTPSocket::needMessages, [&] {
        if (refills++ == 0)
            socket->Messages.append(mailTo({second}, QStringLiteral("deux")));
    });
    QSignalSpy accepted(socket.get(), &SMTPSocket::messageSent);
    bool again = true;
    QObject::connect(socket.get(), &SMTPSocket::mailSent, [&] {
        // std::exchange makes the handler act on the first mailSent only; the second mailSent,
        // from the restarted send, returns at once.
        if (!std::exchange(again, false)) {
            return;
        }
        // Setting refills to one makes any later needMessages add nothing, so the restarted
        // session sends only the third message.
        refills = 1;
        socket->Messages = {mailTo({third}, QStringLiteral("trois"))};
        // SendMail is called from inside the mailSent handler, while the previous session may
        // still be waiting for its QUIT reply.
        socket->SendMail();
    });

    run(*socket);
    // run returns at the first mailSent, so the third delivery is awaited separately on the
    // server's mailbox, up to the same cap.
    QElapsedTimer clock;
    clock.start();
    while (servers().delivered(third).isEmpty() && clock.elapsed() < kSessionCapMs)
        accepted.wait(100);

    // Three messageSent signals in all: one for each of the three messages over both sessions.
    EXPECT_EQ(accepted.size(), 3);
    EXPECT_TRUE(failures.isEmpty());
    for (const QString &name : {first, second, third})
        EXPECT_EQ(servers().delivered(name).size(), 1) << qPrintable(name);
}

struct AuthCase
{
    const char *name;
    Kind kind;
    QString mechanism; // empty: the mail goes without authentication
};

// Adds the parameter of an AuthCase to the session fixture, so each instance uses the same client
// and run helpers.
class SmtpAuthentication : public SmtpSession, public ::testing::WithParamInterface<AuthCase>
{
};

TEST_P(SmtpAuthentication, TakesWhatTheServerOffers)
{
    const QString to = SmtpTestServer::uniqueName(QStringLiteral("auth"));
    auto socket = client(GetParam().kind, QStringLiteral("s3cret pass"));
    socket->Messages = {mailTo({to}, QStringLiteral("auth"))};

    run(*socket);

    EXPECT_EQ(mailSentCount, 1);
    EXPECT_TRUE(failures.isEmpty());
    const auto box = servers().delivered(to);
    ASSERT_EQ(box.size(), 1);
    const QList<QJsonObject> log = servers().authEntries(user);
    // An empty mechanism means the mail must go without a login: the delivery shows no account and
    // the log holds no entry for the new account.
    if (GetParam().mechanism.isEmpty()) {
        EXPECT_EQ(box[0].session.value("auth"), "-");
        EXPECT_TRUE(log.isEmpty());
    } else {
        EXPECT_EQ(box[0].session.value("auth"), user);
        ASSERT_FALSE(log.isEmpty());
        // Only the last log entry is compared, so it must be the mechanism the server finally
        // accepted.
        EXPECT_EQ(log.last().value("mechanism").toString(), GetParam().mechanism);
        EXPECT_TRUE(log.last().value("ok").toBool());
    }
}

// The fourth argument names each instance after its case's name field, so those names must be
// valid test-name text.
INSTANTIATE_TEST_SUITE_P(Servers, SmtpAuthentication,
                         ::testing::Values(AuthCase{"LoginFirst", Kind::Plain, "LOGIN"},
                                           AuthCase{"PlainOnly", Kind::PlainOnly, "PLAIN"},
                                           AuthCase{"NoneOffered", Kind::NoAuth, {}},
                                           AuthCase{"HeloAfterRefusedEhlo", Kind::Helo, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmtpSession, ARefusedStepDropsThatMessageOnly)
{
    const QString kept = SmtpTestServer::uniqueName(QStringLiteral("kept"));
    // Names built on these two prefixes are the ones the test expects the server to refuse, one at
    // the recipient step and one at the data step.
    const QString refused = SmtpTestServer::uniqueName(QString::fromLatin1(SmtpTestServer::kRefusedPrefix));
    const QString failData = SmtpTestServer::uniqueName(QString::fromLatin1(SmtpTestServer::kFailDataPrefix));
    const QString last = SmtpTestServer::uniqueName(QStringLiteral("last"));
    auto socket = client(Kind::Plain);
    socket->Messages = {mailTo({kept, refused}, QStringLiteral("refus")),
                        mailTo({failData}, QStringLiteral("donnees")), mailTo({last}, QStringLiteral("dernier"))};
    QSignalSpy errors(socket.get(), &SMTPSocket::serverError);

    run(*socket);

    // Two refusals do not end the session: mailSent still comes once, and the third message is
    // delivered.
    EXPECT_EQ(mailSentCount, 1);
    // Each serverError record carries the reply code, the whole reply text, the refused message
    // and the step that refused it.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].at(0).toInt(), 550);
    EXPECT_EQ(errors[0].at(1).toString(),
              "550 5.1.1 <" + refused + "@example.org>: Recipient address rejected: User unknown");
    EXPECT_EQ(errors[0].at(2).value<OutgoingMail>().Subject, "refus");
    EXPECT_EQ(errors[0].at(3).value<SMTPSocket::Refused>(), SMTPSocket::Refused::Recipient);
    EXPECT_EQ(errors[1].at(0).toInt(), 554);
    EXPECT_EQ(errors[1].at(1).toString(), "554 5.6.0 Message content refused");
    EXPECT_EQ(errors[1].at(3).value<SMTPSocket::Refused>(), SMTPSocket::Refused::Message);
    // A refused recipient drops the whole message, for its other recipients too.
    EXPECT_TRUE(servers().delivered(kept).isEmpty());
    EXPECT_TRUE(servers().delivered(failData).isEmpty());
    EXPECT_EQ(servers().delivered(last).size(), 1);
}

TEST_F(SmtpSession, ARefusedAccountEndsTheSession)
{
    const QString to = SmtpTestServer::uniqueName(QStringLiteral("nobody"));
    auto socket = client(Kind::Plain, QStringLiteral("wrong"));
    socket->Messages = {mailTo({to}, QStringLiteral("un")), mailTo({to}, QStringLiteral("deux"))};

    run(*socket);

    EXPECT_EQ(mailSentCount, 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].first, SMTPSocket::Failure::Authentication);
    // The failure text must be the server's 535 reply and must not echo the password the client
    // sent.
    EXPECT_TRUE(failures[0].second.startsWith("535 ")) << qPrintable(failures[0].second);
    EXPECT_FALSE(failures[0].second.contains("wrong"));
    // Both messages stay queued: a refused login drops none of them.
    EXPECT_EQ(socket->Messages.size(), 2);
    EXPECT_TRUE(servers().delivered(to).isEmpty());
}

// A session given up in the middle of a reply leaves nothing of it to the next session of the same object.
TEST_F(SmtpSession, ASessionGivenUpMidReplyLeavesNothingToTheNext)
{
    // The peer greets, then answers EHLO with a reply cut off in mid-line and falls silent, so the
    // short idle time-out ends the first session while part of a reply is held.
    AnsweringPeer stalling("220 hello\r\n", {"250-hi\r\n250-STARTTLS\r\n250-AUTH PL"});
    ASSERT_TRUE(stalling.isListening());
    const QString to = SmtpTestServer::uniqueName(QStringLiteral("after"));
    auto socket = client(Kind::Plain, QStringLiteral("s3cret pass"));
    socket->Messages = {mailTo({to}, QStringLiteral("apres"))};
    // The real server's port is saved so the second session on the same object can go back to it.
    const quint16 port = socket->Port;
    socket->Port = stalling.port();
    socket->idleTimeoutMs = 300;

    run(*socket);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].first, SMTPSocket::Failure::TimedOut);

    socket->Port = port;
    // The second session gets a long time-out, so only something left over from the first could
    // make it fail.
    socket->idleTimeoutMs = 120000;
    run(*socket);

    EXPECT_EQ(mailSentCount, 1);
    EXPECT_TRUE(failures.isEmpty());
    const auto box = servers().delivered(to);
    ASSERT_EQ(box.size(), 1);
    // The login went through, which shows the second session read its EHLO reply afresh rather
    // than after the first session's half line.
    EXPECT_EQ(box[0].session.value("auth"), user);
}

TEST_F(SmtpSession, EmptyQueue)
{
    auto socket = client(Kind::Plain);

    run(*socket);

    // With nothing queued the session still ends with one mailSent and no failure.
    EXPECT_EQ(mailSentCount, 1);
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(SmtpSession, StartTlsBeforeTheAccount)
{
    // An empty authority path gives nothing to verify the TLS server against, so the test stops
    // before connecting.
    ASSERT_FALSE(servers().authority().isEmpty());
    const TrustedAuthority trusted(servers().authority());
    const QString to = SmtpTestServer::uniqueName(QStringLiteral("tls"));
    auto socket = client(Kind::Tls, QStringLiteral("s3cret pass"));
    socket->Messages = {mailTo({to}, QStringLiteral("chiffre"))};

    run(*socket);

    EXPECT_EQ(mailSentCount, 1);
    EXPECT_TRUE(failures.isEmpty());
    const auto box = servers().delivered(to);
    ASSERT_EQ(box.size(), 1);
    EXPECT_EQ(box[0].session.value("tls"), "yes");
    EXPECT_EQ(box[0].session.value("auth"), user);
    // Every authentication log entry for the account must have come over TLS, so no login took
    // place before STARTTLS.
    for (const QJsonObject &entry : servers().authEntries(user))
        EXPECT_TRUE(entry.value("tls").toBool());
}

TEST_F(SmtpSession, AnUnverifiedCertificateEndsTheSessionBeforeTheAccount)
{
    // Unlike StartTlsBeforeTheAccount, no TrustedAuthority object exists here, and the test
    // expects a TLS failure before any login is logged.
    const QString to = SmtpTestServer::uniqueName(QStringLiteral("untrusted"));
    auto socket = client(Kind::Tls, QStringLiteral("s3cret pass"));
    socket->Messages = {mailTo({to}, QStringLiteral("jamais"))};

    run(*socket);

    EXPECT_EQ(mailSentCount, 0);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].first, SMTPSocket::Failure::Tls);
    EXPECT_FALSE(failures[0].second.isEmpty());
    EXPECT_TRUE(servers().authEntries(user).isEmpty());
    EXPECT_TRUE(servers().delivered(to).isEmpty());
}

// A peer on loopback that greets, then answers each command it reads with the next of its answers; when they
// run out it closes the connection or falls silent.
struct PeerCase
{
    const char *name;
    QByteArray greeting; // empty for none
    QList<QByteArray> answers;
    // True to close the connection after the last answer, false to stay connected and silent.
    bool closeWhenDone;
    SMTPSocket::Failure failure;
};

class MisbehavingPeer : public ::testing::TestWithParam<PeerCase>
{
};

TEST_P(MisbehavingPeer, EndsTheSessionWithAFailure)
{
    const PeerCase &peer = GetParam();
    AnsweringPeer server(peer.greeting, peer.answers, peer.closeWhenDone);
    ASSERT_TRUE(server.isListening());
    FakeClock clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0)));
    SMTPSocket socket(clock);
    socket.Address = QStringLiteral("127.0.0.1");
    socket.Port = server.port();
    // Only a silent peer waits out the time-out; the others are given all the time a loaded machine needs.
    if (peer.failure == SMTPSocket::Failure::TimedOut)
        socket.idleTimeoutMs = 300;
    // An account is set so that a session getting far enough would send the password; the failure
    // text is then checked not to contain it.
    socket.Username = QStringLiteral("jean");
    socket.Password = QStringLiteral("s3cret");
    socket.Messages = {mailTo({QStringLiteral("x")}, QStringLiteral("x"))};
    QSignalSpy failed(&socket, &SMTPSocket::sessionFailed);
    QSignalSpy sent(&socket, &SMTPSocket::mailSent);

    socket.SendMail();

    // Waits in real time for the first sessionFailed; a session that never fails makes this
    // assertion fail.
    ASSERT_TRUE(failed.wait(kSessionCapMs));
    EXPECT_EQ(failed[0].at(0).value<SMTPSocket::Failure>(), peer.failure);
    EXPECT_FALSE(failed[0].at(1).toString().contains("s3cret"));
    EXPECT_TRUE(sent.isEmpty());
    // Whatever the failure, the one queued message is still in the queue.
    EXPECT_EQ(socket.Messages.size(), 1);
}

// RefusesHelo answers EHLO with 502 and the following command with 550; GreetingWithoutEnd sends a
// greeting longer than the line bound with no line end; ReplyWithoutEnd sends one continuation
// line more than the reply bound and never a final line.
INSTANTIATE_TEST_SUITE_P(
    Peers, MisbehavingPeer,
    ::testing::Values(PeerCase{"Silent", {}, {}, false, SMTPSocket::Failure::TimedOut},
                      PeerCase{"SilentAfterGreeting", "220 hello\r\n", {}, false, SMTPSocket::Failure::TimedOut},
                      PeerCase{"RefusesService", "554 No service here\r\n", {}, false, SMTPSocket::Failure::Refused},
                      PeerCase{"ClosesAfterGreeting", "220 hello\r\n", {}, true, SMTPSocket::Failure::ConnectionLost},
                      PeerCase{"RefusesHelo", "220 hello\r\n", {"502 no\r\n", "550 go away\r\n"}, false,
                               SMTPSocket::Failure::Refused},
                      PeerCase{"RefusesStartTls", "220 hello\r\n",
                               {"250-hi\r\n250-AUTH PLAIN LOGIN\r\n250 STARTTLS\r\n", "454 TLS not available\r\n"},
                               false, SMTPSocket::Failure::Tls},
                      PeerCase{"NoTlsBehindStartTls", "220 hello\r\n",
                               {"250-hi\r\n250 STARTTLS\r\n", "220 go ahead\r\n"}, true, SMTPSocket::Failure::Tls},
                      PeerCase{"GreetingWithoutEnd", "220 " + QByteArray(kMaxSmtpReplyLineBytes, 'x'), {},
                               false, SMTPSocket::Failure::LineTooLong},
                      PeerCase{"ReplyWithoutEnd", "220 hello\r\n",
                               {QByteArray("250-hi\r\n").repeated(kMaxSmtpReplyLines + 1)}, false,
                               SMTPSocket::Failure::ReplyTooLong}),
    [](const auto &info) { return std::string(info.param.name); });

// A client for a peer on loopback, its queue holding `messages` messages.
std::unique_ptr<SMTPSocket> clientOf(const AnsweringPeer &peer, const FakeClock &clock, int messages)
{
    // No account is set, so the session goes without a login unless the caller sets one
    // afterwards.
    auto socket = std::make_unique<SMTPSocket>(clock);
    socket->Address = QStringLiteral("127.0.0.1");
    socket->Port = peer.port();
    for (int i = 0; i < messages; ++i)
        socket->Messages.append(mailTo({QStringLiteral("x")}, QStringLiteral("x")));
    return socket;
}

// How a session against a peer ended: the queue worked through, or the first failure.
struct Outcome
{
    int refused = 0; // serverError
    int mailSent = 0;
    std::optional<SMTPSocket::Failure> failure;
    QString detail;
    qsizetype left = 0; // messages still queued

    // Compares all five fields, so an expected Outcome must give the failure text exactly, or
    // leave it empty when none is expected.
    bool operator==(const Outcome &) const = default;
};

// Found by gtest through argument-dependent lookup, to print an Outcome when a comparison fails.
void PrintTo(const Outcome &outcome, std::ostream *out)
{
    *out << "refused " << outcome.refused << ", mailSent " << outcome.mailSent << ", failure "
         << (outcome.failure ? QVariant::fromValue(*outcome.failure).toString().toStdString() : "none") << " \""
         << outcome.detail.toStdString() << "\", " << outcome.left << " left";
}

// Unlike the fixture's run, it also counts serverError, keeps only the first failure, and reads
// the queue length once the session has ended or the cap has passed.
Outcome runSession(SMTPSocket &socket)
{
    QSignalSpy refused(&socket, &SMTPSocket::serverError);
    QSignalSpy sent(&socket, &SMTPSocket::mailSent);
    QSignalSpy failed(&socket, &SMTPSocket::sessionFailed);
    socket.SendMail();
    waitForTheEnd(sent, failed);
    // The braces follow the field order: refused, mailSent, failure, detail, left.
    Outcome outcome{int(refused.size()), int(sent.size()), {}, {}, socket.Messages.size()};
    if (!failed.isEmpty()) {
        outcome.failure = failed[0].at(0).value<SMTPSocket::Failure>();
        outcome.detail = failed[0].at(1).toString();
    }
    return outcome;
}

// Replies whose bounds are met or passed, and a last reply followed at once by the close: each ends the same way
// whether it comes in one read or in many small ones.
struct CutCase
{
    const char *name;
    QByteArray greeting;
    QList<QByteArray> answers;
    int messages;
    bool closeAfterLastAnswer;
    Outcome outcome;
};

// An EHLO reply of exactly `lines` lines: lines - 1 continuation lines, then a final SIZE line;
// with 1501 that is 1500 continuation lines and the last.
QByteArray extensions(qsizetype lines)
{
    return QByteArray("250-hi\r\n").repeated(lines - 1) + "250 SIZE 1000000\r\n";
}

class RepliesCutIntoReads : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(RepliesCutIntoReads, EndTheSameWayWhateverTheReads)
{
    const CutCase &cut = GetParam();
    FakeClock clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0)));
    for (const qsizetype pieceBytes : {0, 3}) {
        SCOPED_TRACE(pieceBytes);
        // Each piece size gets a fresh peer and client, so one pass leaves nothing behind for the
        // other.
        AnsweringPeer peer(cut.greeting, cut.answers);
        ASSERT_TRUE(peer.isListening());
        peer.cutInto(pieceBytes);
        if (cut.closeAfterLastAnswer)
            peer.closeAfterLastAnswer();
        const auto socket = clientOf(peer, clock, cut.messages);

        EXPECT_EQ(runSession(*socket), cut.outcome);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RepliesCutIntoReads,
    ::testing::Values(
        CutCase{"ExtensionsUpToTheBound", "220 hello\r\n", {extensions(kMaxSmtpReplyLines)}, 0, false,
                {0, 1, {}, {}, 0}},
        CutCase{"ExtensionsPastTheBound", "220 hello\r\n", {extensions(1501)}, 0, false,
                {0, 0, SMTPSocket::Failure::ReplyTooLong, {}, 0}},
        CutCase{"GreetingLineUpToTheBound", "220 " + QByteArray(kMaxSmtpReplyLineBytes - 4, 'x') + "\r\n",
                {"250 hi\r\n"}, 0, false, {0, 1, {}, {}, 0}},
        CutCase{"GreetingLinePastTheBound", "220 " + QByteArray(100'000, 'x') + "\r\n", {"250 hi\r\n"}, 0, false,
                {0, 0, SMTPSocket::Failure::LineTooLong, {}, 0}},
        CutCase{"LastReplyThenClose", "220 hello\r\n",
                {"250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go on\r\n", "250 queued\r\n"}, 1, true,
                {0, 1, {}, {}, 0}},
        CutCase{"RefusalThenClose", "220 hello\r\n", {"250 hi\r\n", "250 ok\r\n", "421 closing\r\n"}, 1, true,
                {1, 0, SMTPSocket::Failure::ConnectionLost, "The remote host closed the connection", 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// The extensions of an EHLO reply are read on every line as it comes, whatever is kept of its text: an AUTH line
// after hundreds of others still has the account sent, however the reply is cut into reads.
TEST(SmtpConnection, ExtensionsAreReadOnEveryLineOfTheEhloReply)
{
    // The reply runs to exactly kMaxSmtpReplyLines lines: one peer line, kMaxSmtpReplyLines - 3
    // filler lines of 1015 bytes each, then AUTH and SIZE, so the AUTH line lies far past what is
    // kept of the text.
    const QByteArray ehlo = "250-peer\r\n"
                            + ("250-X-FILLER " + QByteArray(1000, 'x') + "\r\n").repeated(kMaxSmtpReplyLines - 3)
                            + "250-AUTH PLAIN\r\n250 SIZE 1000000\r\n";
    FakeClock clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0)));
    // 4099 is not a multiple of a filler line's 1015 bytes, so the pieces end at shifting points
    // inside the lines.
    for (const qsizetype pieceBytes : {0, 4099}) {
        SCOPED_TRACE(pieceBytes);
        AnsweringPeer peer("220 hello\r\n", {ehlo, "235 2.7.0 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go on\r\n",
                                              "250 queued\r\n"});
        ASSERT_TRUE(peer.isListening());
        peer.cutInto(pieceBytes);
        const auto socket = clientOf(peer, clock, 1);
        socket->Username = QStringLiteral("jean");
        socket->Password = QStringLiteral("s3cret");

        EXPECT_EQ(runSession(*socket), (Outcome{0, 1, {}, {}, 0}));
        // The client must send AUTH PLAIN with the user and password joined by NUL bytes and
        // base64-encoded, directly followed by MAIL FROM, which shows it read the AUTH line and
        // took the 235 reply.
        EXPECT_TRUE(peer.heard().contains("AUTH PLAIN " + QByteArray("\0jean\0s3cret", 12).toBase64() + "\r\nMAIL FROM:"))
            << peer.heard().left(200).constData();
    }
}

// Bytes that never make a reply line do not hold the session open, however long they keep coming.
TEST(SmtpConnection, BytesThatNeverMakeALineTimeOut)
{
    // The greeting never ends its line while the peer keeps sending it in small pieces; the idle
    // time-out must still end the session although bytes keep arriving.
    AnsweringPeer dripping("220 " + QByteArray(10'000, 'x'), {});
    ASSERT_TRUE(dripping.isListening());
    dripping.cutInto(1, 20);
    FakeClock clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0)));
    const auto socket = clientOf(dripping, clock, 1);
    socket->idleTimeoutMs = 300;

    // The one message stays queued after the time-out, so left is 1.
    EXPECT_EQ(runSession(*socket), (Outcome{0, 0, SMTPSocket::Failure::TimedOut, {}, 1}));
}

std::size_t residentBytes()
{
    // The second number in /proc/self/statm is the resident set size in pages, so the first value
    // read is overwritten; multiplying by the page size gives bytes.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A server that refuses a message, or takes the last one, then sends without end while the handler of that event
// waits in a box: what it sends waits with the server, and once the box is closed the reply's bound ends the session.
struct FloodCase
{
    const char *name;
    QList<QByteArray> answers;
    bool atRefusal; // the box of serverError, else that of mailSent
    Outcome outcome;
};

class FloodWhileABoxIsOpen : public ::testing::TestWithParam<FloodCase>
{
};

TEST_P(FloodWhileABoxIsOpen, HoldsNoMoreThanTheSocketsBuffer)
{
    // Far more than the system holds for a connection whose client does not read.
    constexpr qint64 kFar = qint64(64) << 20;
    const FloodCase &flood = GetParam();
    AnsweringPeer peer("220 hello\r\n", flood.answers);
    ASSERT_TRUE(peer.isListening());
    // The flood holds only continuation lines, so it never completes a reply while it is being
    // read.
    peer.floodAfterLastAnswer(QByteArray("250-flood\r\n").repeated(1000));
    FakeClock clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0)));
    const auto socket = clientOf(peer, clock, 1);
    std::optional<std::size_t> before;
    std::size_t after = 0;
    qint64 held = 0;
    // Stands in for a modal box: a nested event loop opened from the signal handler for at most
    // 1.5 s, or until the peer has sent more than kFar, measuring resident memory around it and
    // the bytes the socket holds unread at its end.
    const auto box = [&] {
        before = residentBytes();
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, &QEventLoop::quit);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (peer.flooded() > kFar)
                loop.quit();
        });
        watch.start(10);
        loop.exec();
        after = residentBytes();
        // findChild reaches the SMTPSocket's inner QSslSocket, and the result is used without a
        // null check.
        held = socket->findChild<QSslSocket *>()->bytesAvailable();
    };
    if (flood.atRefusal)
        QObject::connect(socket.get(), &SMTPSocket::serverError, box);
    else
        QObject::connect(socket.get(), &SMTPSocket::mailSent, box);

    const Outcome outcome = runSession(*socket);

    ASSERT_TRUE(before);
    // The peer must be held back well before kFar; a client that kept draining the socket during
    // the nested loop would let the flood pass it.
    EXPECT_LT(peer.flooded(), kFar);
    EXPECT_LE(held, SMTPSocket::kReadBufferBytes);
    // Resident memory may grow by less than 4 MiB while the box is open.
    EXPECT_LT(after, *before + (std::size_t(4) << 20)) << "grew by " << (after - *before) / 1024 << " KiB, "
                                                         << peer.flooded() / 1024 << " KiB sent";
    EXPECT_EQ(outcome, flood.outcome);
}

// After a refusal the flood lands mid-session and the reply bound ends it as ReplyTooLong; after
// the last message the session has already ended with mailSent, so no failure is expected.
INSTANTIATE_TEST_SUITE_P(
    Boxes, FloodWhileABoxIsOpen,
    ::testing::Values(FloodCase{"AfterARefusal", {"250 hi\r\n", "250 ok\r\n", "550 no such user\r\n"}, true,
                                {1, 0, SMTPSocket::Failure::ReplyTooLong, {}, 0}},
                      FloodCase{"AfterTheLastMessage",
                                {"250 hi\r\n", "250 ok\r\n", "250 ok\r\n", "354 go on\r\n", "250 queued\r\n"},
                                false, {0, 1, {}, {}, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// The server's last words before it closes the connection are handled before the close, even when they arrive while
// a handler waits in a box: a refusal, then a 421 and the close, end the session on the 421.
TEST(SmtpConnection, RepliesThatCameBeforeTheCloseAreHandledFirst)
{
    FakeClock clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0)));
    // In the boxed pass the handler waits for the close before returning, so the 421 and the close
    // both arrive while the refusal is still being handled; the session must still report Refused
    // with the 421 text, not ConnectionLost.
    for (const bool boxOpen : {false, true}) {
        SCOPED_TRACE(boxOpen);
        AnsweringPeer peer("220 hello\r\n", {"250 hi\r\n", "250 ok\r\n", "550 no such user\r\n421 closing\r\n"});
        ASSERT_TRUE(peer.isListening());
        peer.closeAfterLastAnswer();
        const auto socket = clientOf(peer, clock, 1);
        // Fetched before the session starts, so the handler can read the connection's state during
        // it.
        QSslSocket *connection = socket->findChild<QSslSocket *>();
        QObject::connect(socket.get(), &SMTPSocket::serverError, [&] {
            // Waits only while still connected, since a disconnect that has already happened would
            // not fire again and the wait would run to the cap.
            if (boxOpen && connection->state() != QAbstractSocket::UnconnectedState)
                QSignalSpy(connection, &QSslSocket::disconnected).wait(kSessionCapMs);
        });

        EXPECT_EQ(runSession(*socket), (Outcome{1, 0, SMTPSocket::Failure::Refused, "421 closing", 0}));
    }
}

TEST(SmtpConnection, NoServerListening)
{
    // Listening and then closing gives a loopback port that nothing listens on, so the connection
    // attempt is refused.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();
    FakeClock clock(QDateTime(QDate(2012, 3, 5), QTime(10, 0)));
    SMTPSocket socket(clock);
    socket.Address = QStringLiteral("127.0.0.1");
    socket.Port = port;
    socket.Messages = {mailTo({QStringLiteral("x")}, QStringLiteral("x"))};
    QSignalSpy failed(&socket, &SMTPSocket::sessionFailed);

    socket.SendMail();

    ASSERT_TRUE(failed.wait(kSessionCapMs));
    // A refused connection must come out as NoConnection, not as a time-out or a lost connection.
    EXPECT_EQ(failed[0].at(0).value<SMTPSocket::Failure>(), SMTPSocket::Failure::NoConnection);
}

} // namespace
