/*
 * Tests the auto-configuration client in three layers. AutoConfigReply::read turns a raw reply
 * into optional fields. AutoConfigSettings builds the request URL from a base URL, a key and a
 * program version. AutoConfigQuery sends that request to a LoopbackHttpServer and emits finished
 * with a reply or nothing. The read cases flatten each parsed reply through describe into one
 * line, so a single string comparison covers every element at once, and the query tests count the
 * request targets the server recorded to show how many attempts were made.
 */
#include "prefs/autoconfig.h"

#include "platform/testing/loopbackhttpserver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// A text element prints quoted, so an empty value ('') stays distinct from one not found ("-").
std::string show(const std::optional<QString> &v)
{
    return v ? "'" + v->toStdString() + "'" : "-";
}

// The differing letter case of ON and off makes a wrong switch easy to spot in a failed
// comparison.
std::string show(const std::optional<bool> &v)
{
    return v ? (*v ? "ON" : "off") : "-";
}

// One line per reply, every element in the reader's order; "-" for an element not found.
std::string describe(const AutoConfigReply &r)
{
    return "ERR=" + show(r.error) + " popaccount=" + show(r.popaccount) + " email=" + show(r.email) + " smtp="
           + show(r.smtp) + " pop3=" + show(r.pop3) + " auth=" + show(r.auth) + " submit=" + show(r.submit)
           + " crypt=" + show(r.crypt) + " adeli=" + show(r.adeli);
}

// name becomes the test's suffix, reply is the raw text given to the reader, and read is the
// describe line it must produce.
struct ReadCase
{
    const char *name;
    const char *reply;
    const char *read;

    friend void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }
};

class AutoConfigRead : public testing::TestWithParam<ReadCase>
{
};

TEST_P(AutoConfigRead, FollowsTheReadingRules)
{
    // fromUtf8 hands the reader characters, so the é of ContentAsReceived arrives as one
    // character.
    EXPECT_EQ(describe(AutoConfigReply::read(QString::fromUtf8(GetParam().reply))), GetParam().read);
}

// The cases pin the reader's rules. Text elements are found in any order, and the first of two
// wins. auth, submit, crypt and adeli are looked for in that order, each after the previous one
// found, so one placed earlier is missed. Only "ON" or "on" reads as true: " ON ", "1" and an
// empty switch read as off. Content is kept untrimmed and unescaped, element names match in any
// case as <SMTP> shows, attributes are ignored, and a self-closing or unclosed element is not
// found.
INSTANTIATE_TEST_SUITE_P(
    Replies, AutoConfigRead,
    testing::Values(
        ReadCase{"ErrorOnly", "<ERR>inconnu</ERR>",
                 "ERR='inconnu' popaccount=- email=- smtp=- pop3=- auth=- submit=- crypt=- adeli=-"},
        ReadCase{"EmptyError", "<config><ERR></ERR><smtp>s</smtp></config>",
                 "ERR='' popaccount=- email=- smtp='s' pop3=- auth=- submit=- crypt=- adeli=-"},
        ReadCase{"Complete",
                 "<?xml version=\"1.0\"?>\n<config>\n<popaccount>jdupont</popaccount>\n<email>j@x.example</email>\n"
                 "<smtp>smtp.x.example</smtp>\n<pop3>pop.x.example</pop3>\n<auth>ON</auth>\n<submit>OFF</submit>\n"
                 "<crypt>on</crypt>\n<adeli>123456789</adeli>\n</config>\n",
                 "ERR=- popaccount='jdupont' email='j@x.example' smtp='smtp.x.example' pop3='pop.x.example' "
                 "auth=ON submit=off crypt=ON adeli='123456789'"},
        ReadCase{"TextElementsInAnyOrder",
                 "<pop3>p</pop3><smtp>s</smtp><email>e</email><popaccount>a</popaccount>",
                 "ERR=- popaccount='a' email='e' smtp='s' pop3='p' auth=- submit=- crypt=- adeli=-"},
        ReadCase{"SubmitBeforeAuthIsMissed", "<submit>ON</submit><auth>ON</auth>",
                 "ERR=- popaccount=- email=- smtp=- pop3=- auth=ON submit=- crypt=- adeli=-"},
        ReadCase{"CryptBeforeSubmitIsMissed", "<auth>ON</auth><crypt>ON</crypt><submit>ON</submit>",
                 "ERR=- popaccount=- email=- smtp=- pop3=- auth=ON submit=ON crypt=- adeli=-"},
        ReadCase{"AdeliBeforeCryptIsMissed", "<adeli>1</adeli><crypt>ON</crypt>",
                 "ERR=- popaccount=- email=- smtp=- pop3=- auth=- submit=- crypt=ON adeli=-"},
        ReadCase{"NoAuth", "<submit>ON</submit><crypt>ON</crypt><adeli>42</adeli>",
                 "ERR=- popaccount=- email=- smtp=- pop3=- auth=- submit=ON crypt=ON adeli='42'"},
        ReadCase{"SwitchValues", "<auth>on</auth><submit> ON </submit><crypt>1</crypt>",
                 "ERR=- popaccount=- email=- smtp=- pop3=- auth=ON submit=off crypt=off adeli=-"},
        ReadCase{"EmptySwitch", "<auth></auth>",
                 "ERR=- popaccount=- email=- smtp=- pop3=- auth=off submit=- crypt=- adeli=-"},
        ReadCase{"AttributesAndSelfClosing", "<smtp kind=\"main\">s</smtp><pop3/>",
                 "ERR=- popaccount=- email=- smtp='s' pop3=- auth=- submit=- crypt=- adeli=-"},
        ReadCase{"FirstOfTwoWins", "<smtp>first</smtp><smtp>second</smtp>",
                 "ERR=- popaccount=- email=- smtp='first' pop3=- auth=- submit=- crypt=- adeli=-"},
        ReadCase{"ContentAsReceived", "<email> j&amp;d@x.example </email><SMTP>é</SMTP>",
                 "ERR=- popaccount=- email=' j&amp;d@x.example ' smtp='é' pop3=- auth=- submit=- crypt=- adeli=-"},
        ReadCase{"UnclosedElement", "<email>e<smtp>s</smtp>",
                 "ERR=- popaccount=- email=- smtp='s' pop3=- auth=- submit=- crypt=- adeli=-"}),
    [](const testing::TestParamInfo<ReadCase> &info) { return info.param.name; });

// answered() is false for empty text and for an HTML page: its "user" and "submit" are attribute
// values, not elements. It is true once any element is found, even an error or an empty adeli.
TEST(AutoConfigReply, ABlankOrAPortalPageIsNoAnswer)
{
    EXPECT_FALSE(AutoConfigReply::read(QString()).answered());
    EXPECT_FALSE(AutoConfigReply::read(QStringLiteral("<html><body><form action=\"/login\"><input name=\"user\">"
                                                      "<input type=\"submit\"></form></body></html>"))
                     .answered());
    EXPECT_TRUE(AutoConfigReply::read(QStringLiteral("<ERR>x</ERR>")).answered());
    EXPECT_TRUE(AutoConfigReply::read(QStringLiteral("<adeli></adeli>")).answered());
}

TEST(AutoConfigSettings, RequestCarriesTheKeyAndVersionEncoded)
{
    AutoConfigSettings settings{QUrl("http://127.0.0.1:8080"), QStringLiteral("1.0.0")};
    // The path is appended to the base URL. The version parameter is a fixed word, a space and
    // programVersion.
    EXPECT_EQ(settings.requestUrl(QStringLiteral("dupont")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:8080/autoconfig/getconfig.php?zelmora=dupont&version=zelmora%201.0.0"));
    settings.programVersion = QStringLiteral("2.0 b&c");
    // Space, &, =, + and # are percent-encoded, and é becomes its UTF-8 bytes %C3%A9, so a key
    // cannot split into extra parameters.
    EXPECT_EQ(settings.requestUrl(QStringLiteral("a b&c=d+é#")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:8080/autoconfig/getconfig.php?zelmora=a%20b%26c%3Dd%2B%C3%A9%23"
                             "&version=zelmora%202.0%20b%26c"));
    // An empty key still yields its parameter, with nothing after the equals sign.
    EXPECT_EQ(settings.requestUrl(QString()).query(QUrl::FullyEncoded), QStringLiteral("zelmora=&version=zelmora%202.0%20b%26c"));
}

TEST(AutoConfigSettings, TheDeployedServiceIsHttps)
{
    EXPECT_EQ(AutoConfigSettings::deployedService().scheme(), QStringLiteral("https"));
}

// The outcome of one question to the server. The idle time-out is generous unless the server's silence is the
// case: a loaded machine must not turn a slow answer into none.
std::optional<AutoConfigReply> ask(LoopbackHttpServer &server, int idleTimeoutMs = 20000)
{
    AutoConfigQuery query({server.baseUrl(), QStringLiteral("1.0"), idleTimeoutMs});
    QSignalSpy spy(&query, &AutoConfigQuery::finished);
    query.start(QStringLiteral("dupont"));
    // The 60 s bound covers two attempts at the default 20 s idle time-out.
    EXPECT_TRUE(spy.wait(60000));
    // finished carries the outcome as its first argument. A wait that timed out also gives
    // nullopt, but the EXPECT above has already failed.
    return spy.isEmpty() ? std::nullopt : spy.at(0).at(0).value<std::optional<AutoConfigReply>>();
}

TEST(AutoConfigQuery, AnswersAtTheFirstAttempt)
{
    LoopbackHttpServer server;
    server.queue("<smtp>s</smtp>");
    const auto reply = ask(server);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->smtp, QStringLiteral("s"));
    EXPECT_EQ(server.targets(), QStringList{"/autoconfig/getconfig.php?zelmora=dupont&version=zelmora%201.0"});
}

// An empty reply, an error status, a portal's page or silence: the second attempt is read as usual.
TEST(AutoConfigQuery, AsksOnceMoreAfterNoAnswer)
{
    // An Answer is a status, a body and, when the third value is true, silence.
    for (const LoopbackHttpServer::Answer &first :
         {LoopbackHttpServer::Answer{200, ""}, LoopbackHttpServer::Answer{503, "busy"},
          LoopbackHttpServer::Answer{200, "<html>portal</html>"}, LoopbackHttpServer::Answer{200, "", true}}) {
        LoopbackHttpServer server;
        server.queue(first);
        server.queue("<pop3>p</pop3>");
        // Silence is waited out at each attempt, the answered one included: short, yet far beyond its answer's time.
        const auto reply = ask(server, first.silent ? 5000 : 20000);
        ASSERT_TRUE(reply) << first.status << " " << first.body.constData();
        EXPECT_EQ(reply->pop3, QStringLiteral("p"));
        // Exactly two targets: the failed first attempt and the answered second.
        EXPECT_EQ(server.targets().size(), 2);
    }
}

TEST(AutoConfigQuery, GivesUpAfterTwoAttempts)
{
    LoopbackHttpServer server;
    // The single queued empty answer serves both attempts, as the two targets below show.
    server.queue("");
    // After two unanswered attempts finished carries nothing, and no third request is made.
    EXPECT_EQ(ask(server), std::nullopt);
    EXPECT_EQ(server.targets().size(), 2);
}

} // namespace
