#include "parseurMime2/mailDate.h"
#include "parseurMime2/mailDecoders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace zelkit::parser;

TEST(ParserHeaderWords, DecodesWordsIntoLatin1)
{
    const struct {
        std::string in, out;
    } cases[] = {
        { "=?iso-8859-1?Q?Caf=E9_cr=E8me?=", "Caf\xE9 cr\xE8me" },
        { "=?utf-8?B?Q2Fmw6k=?=", "Caf\xE9" },
        { "=?iso-8859-2?Q?=A3odz?=", "Lodz" },
        { "=?UTF-8?q?=E2=82=AC?= 5", "\xA1 5" },         // no euro sign in ISO-8859-1
        { "=?utf?Q?=C3=A9?=", "\xE9" },                  // a leading part of "UTF-8" is UTF-8
        { "=?\?Q?=C3=A9?=", "\xE9" },                     // and so is the empty name
        { "=?windows-1252?Q?=E9?=", "\xE9" },            // other charsets stay as decoded
        { "=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=", "a b" }, // text between words is kept
        { "x =?iso-8859-1?X?abc?= y", "x  y" },         // an unknown letter drops the word
        { "a=?x?Q?\?=b", "a?x?Q?\?=b" },                   // no encoded text: the "=" goes, the rest stays
        { "1+1=2 =?utf-8?Q?=C3=A0?= b=", "1+1=2 \xE0 b=" },
        { "Dr =?utf-8?B?w6k=?=\"", "Dr \xE9\"" },
    };
    for (const auto &c : cases) {
        std::string value = c.in;
        EXPECT_EQ(decodeMailHeader(value), 0) << c.in;
        EXPECT_EQ(value, c.out) << c.in;
    }
}

TEST(ParserHeaderWords, AWordWithoutEndLeavesTheWholeValue)
{
    for (const std::string in : { "=?iso-8859-1?Q?ok?= =?iso-8859-1?Q?cut", "=?utf-8", "=?a?b", "=?a?b?c?" }) {
        std::string value = in;
        EXPECT_EQ(decodeMailHeader(value), kWordWithoutEnd) << in;
        EXPECT_EQ(value, in);
    }
}

TEST(ParserHeaderWords, ConvertMailHeaderRefusesOtherLetters)
{
    std::string decoded = "previous";
    EXPECT_EQ(convertMailHeader("utf-8", 'X', "abc", decoded), kUnknownWordEncoding);
    EXPECT_EQ(convertMailHeader("utf-8", 'b', "QUJD", decoded), 0);
    EXPECT_EQ(decoded, "ABC");
}

TEST(ParserBodyDecoders, Base64StopsAtTheFirstPadding)
{
    EXPECT_EQ(decodeBase64("QUJD"), "ABC");
    EXPECT_EQ(decodeBase64("QQ=="), "A");
    EXPECT_EQ(decodeBase64("QQ==QUJD"), "A");
    EXPECT_EQ(decodeBase64("QU\r\nJ\xC3\xA9" "D"), "ABC");
    EXPECT_EQ(decodeBase64("QUJDR"), "ABC"); // a final lone character gives nothing
    EXPECT_EQ(decodeBase64(""), "");
}

TEST(ParserBodyDecoders, QuotedPrintable)
{
    EXPECT_EQ(decodeQuotedPrintable("a=\r\nb=\nc=\rd"), "abcd");
    EXPECT_EQ(decodeQuotedPrintable("a==b=3D"), "a=b=");
    EXPECT_EQ(decodeQuotedPrintable("end=E9"), "end\xE9");
    EXPECT_EQ(decodeQuotedPrintable("x=3d=e9"), "x=\xE9");
    EXPECT_EQ(decodeQuotedPrintable("a_b"), "a_b");
    EXPECT_EQ(decodeQuotedPrintable("a_b", true), "a b");
    EXPECT_EQ(decodeQuotedPrintable("cut="), "cut");
}

// The date tests run in a zone of their own and put the machine's back.
class ParserDates : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char *tz = std::getenv("TZ"))
            m_saved = tz;
        m_hadZone = std::getenv("TZ") != nullptr;
        useZone("UTC0");
    }
    void TearDown() override
    {
        if (m_hadZone)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void useZone(const char *zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::string m_saved;
    bool m_hadZone = false;
};

TEST_F(ParserDates, ReadsTheUsualForms)
{
    EXPECT_EQ(readMailDate("Tue, 3 Mar 2009 14:05:06 +0100"), 1236085506); // 13:05:06 UTC
    EXPECT_EQ(readMailDate("Tue, 03 Mar 2009 14:05:06 -0230 (NST)"), 1236098106);
    EXPECT_EQ(readMailDate("Tue, 03 Mar 2009 14:05:06"), 1236089106); // local time
    EXPECT_EQ(readMailDate("Tue, 03 Mar 09 14:05:06 +0000"), 1236089106);
    EXPECT_EQ(readMailDate("Mon, 01 Feb 2000 01:01:01"), 949366861);
}

TEST_F(ParserDates, RefusesWhatItCannotRead)
{
    for (const char *value : { "3 Mar 2009 14:05:06", "Tue, 03 Xyz 2009 14:05:06 +0100",
                               "Tue, 03 Mar 2009 14h05h06 +0100", "Tue, 03 Mar2009 14:05:06 +0100",
                               "Mar 03 2009 14:05:06 +0100 (x)", "Tue, 03 Mar 99999999 14:05:06 +0100" })
        EXPECT_FALSE(readMailDate(value)) << value;
}

TEST_F(ParserDates, TheFirstMonthOfTheListDecidesWhereTheDateIs)
{
    // "jan" is searched before "mar", so the name in the comment wins and the date around it cannot be read.
    EXPECT_FALSE(readMailDate("Tue, 03 Mar 2009 14:05:06 +0100 (Janvier)"));
}

TEST_F(ParserDates, ZonesAndSummerTimeGiveTheTrueInstant)
{
    useZone("CET-1CEST,M3.5.0,M10.5.0/3");
    // In summer and in winter alike, whatever the season of the machine's clock.
    EXPECT_EQ(readMailDate("Wed, 03 Jun 2009 14:05:06 +0200"), 1244030706);
    EXPECT_EQ(readMailDate("Wed, 03 Jun 2009 14:05:06"), 1244030706);
    EXPECT_EQ(readMailDate("Tue, 03 Mar 2009 14:05:06"), 1236085506);
    EXPECT_EQ(mailDateText(1244030706), "Wed, 03 Jun 2009 14:05:06 +0200");
    EXPECT_EQ(mailDateText(1236085506), "Tue, 03 Mar 2009 14:05:06 +0100");
    useZone("IST-5:30");
    EXPECT_EQ(mailDateText(0), "Thu, 01 Jan 1970 05:30:00 +0530");
}

TEST_F(ParserDates, TextReadsBackAsTheSameInstant)
{
    for (const int32_t seconds : { 0, 949366861, 1236085506, 2147483647 })
        EXPECT_EQ(readMailDate(mailDateText(seconds)), seconds) << mailDateText(seconds);
}
