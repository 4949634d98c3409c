#include "platform/httpget.h"
#include "platform/testing/loopbackhttpserver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// Runs one GET against the loopback server and waits for its outcome.
std::optional<QByteArray> fetch(LoopbackHttpServer &server, HttpGet::Limits limits = {})
{
    HttpGet get;
    QSignalSpy spy(&get, &HttpGet::finished);
    get.get(server.baseUrl().resolved(QUrl("/x?a=1")), limits);
    EXPECT_TRUE(spy.wait(60000));
    return spy.isEmpty() ? std::nullopt : spy.at(0).at(0).value<std::optional<QByteArray>>();
}

} // namespace

TEST(HttpGet, AWhole200ReplyIsItsBody)
{
    LoopbackHttpServer server;
    server.queue("<smtp>mail.example</smtp>");
    EXPECT_EQ(fetch(server), QByteArray("<smtp>mail.example</smtp>"));
    EXPECT_EQ(server.targets(), QStringList{"/x?a=1"});
}

TEST(HttpGet, AnEmpty200ReplyIsAnEmptyBody)
{
    LoopbackHttpServer server;
    server.queue("");
    EXPECT_EQ(fetch(server), QByteArray());
}

struct FailingCase
{
    const char *name;
    LoopbackHttpServer::Answer answer;
    HttpGet::Limits limits;

    friend void PrintTo(const FailingCase &c, std::ostream *os) { *os << c.name; }
};

class HttpGetFailure : public testing::TestWithParam<FailingCase>
{
};

// Error pages, redirects (a captive portal's login page among them), oversized and unanswered requests never
// reach the caller as a reply.
TEST_P(HttpGetFailure, GivesNothing)
{
    LoopbackHttpServer server;
    server.queue(GetParam().answer);
    EXPECT_EQ(fetch(server, GetParam().limits), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, HttpGetFailure,
    testing::Values(FailingCase{"NotFound", {404, "<smtp>a</smtp>"}, {}},
                    FailingCase{"ServerError", {500, "oops"}, {}},
                    FailingCase{"Redirect", {302, "<html>login</html>"}, {}},
                    FailingCase{"NoContent", {204, ""}, {}},
                    FailingCase{"TooLarge", {200, QByteArray(2000, 'x')}, {30000, 1000}},
                    FailingCase{"Silent", {200, "", true}, {300, 1000}}),
    [](const testing::TestParamInfo<FailingCase> &info) { return info.param.name; });

TEST(HttpGet, AReplyThatKeepsArrivingIsWaitedFor)
{
    LoopbackHttpServer server;
    // 3.5 s in all, longer than the idle time-out, but never a quarter second without a byte: the gaps stay far
    // enough under the time-out that a loaded machine does not stretch one past it.
    server.queue({200, "<pop3>p</pop3>", false, 250});
    EXPECT_EQ(fetch(server, {3000, 1000}), QByteArray("<pop3>p</pop3>"));
}

TEST(HttpGet, NoServerGivesNothing)
{
    quint16 port;
    {
        LoopbackHttpServer closed;
        port = closed.baseUrl().port();
    }
    HttpGet get;
    QSignalSpy spy(&get, &HttpGet::finished);
    get.get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), {});
    ASSERT_TRUE(spy.wait(60000));
    EXPECT_EQ(spy.at(0).at(0).value<std::optional<QByteArray>>(), std::nullopt);
}

TEST(HttpGet, AnAbortedRequestSignalsNothing)
{
    LoopbackHttpServer server;
    server.queue({200, "", true});
    HttpGet get;
    QSignalSpy spy(&get, &HttpGet::finished);
    get.get(server.baseUrl(), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.targets().isEmpty(); }, 60000)) << "the request is on its way";
    EXPECT_TRUE(get.isRunning());
    get.abort();
    EXPECT_FALSE(get.isRunning());
    EXPECT_FALSE(spy.wait(300));
}
