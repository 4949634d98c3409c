/*
 * Tests the text envelope around a message and the message identifier. Recipients and parameters
 * are appended as "#NAMEBEGIN#value#NAMEEND#" pairs after the text; RemoveParamFromMessage and
 * GetAllParamFromMessage split a message at its last "#DESTBEGIN#", and GetParam and ExistParam
 * look up one pair by prefix. GetNewMessageID hashes the envelope with the clock's time fields, so
 * a fixed clock gives fixed identifiers.
 */
#include "cryptounix.h"
#include "typutils.h"

#include <gtest/gtest.h>

#include <string>

using zelkit::TypUtils;
using zelkit::TypUtilsUnix;

TEST(Envelope, RecipientsFollowTheText)
{
    EXPECT_EQ(TypUtils::AddDestToMessage("Bonjour", "a@x", "b@x", "c@x"), "Bonjour#DESTBEGIN#a@x,b@x,c@x#DESTEND#");
    // The three recipients are always joined with two commas, even when all are empty.
    EXPECT_EQ(TypUtils::AddDestToMessage("", "", "", ""), "#DESTBEGIN#,,#DESTEND#");
    std::string message = "text";
    TypUtils::AddParamToMessage(message, "#IDBEGIN#1#IDEND#");
    EXPECT_EQ(message, "text#IDBEGIN#1#IDEND#");
}

TEST(Envelope, TextAndTailSplitAtTheLastRecipientMarker)
{
    struct Case { std::string message, text, tail; };
    const Case cases[] = {
        {"no envelope", "no envelope", ""},
        {"hello#DESTBEGIN#a,,#DESTEND##IDBEGIN#X#IDEND#", "hello", "#DESTBEGIN#a,,#DESTEND##IDBEGIN#X#IDEND#"},
        // A text quoting the marker keeps its end.
        {"see #DESTBEGIN# here#DESTBEGIN#a,,#DESTEND#", "see #DESTBEGIN# here", "#DESTBEGIN#a,,#DESTEND#"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TypUtils::RemoveParamFromMessage(c.message), c.text);
        EXPECT_EQ(TypUtils::GetAllParamFromMessage(c.message), c.tail);
    }
}

TEST(Envelope, ParameterValues)
{
    const std::string v249(249, 'v');
    struct Case { std::string data, value; bool exists; };
    // A 249-character value is returned but a 250-character one is not, though the pair still
    // counts as present; with several pairs the first wins.
    const Case cases[] = {
        {"#IDBEGIN#ABC#IDEND#", "ABC", true},
        {"x#IDBEGIN##IDEND#", "", true},
        {"#IDBEGIN#" + v249 + "#IDEND#", v249, true},
        {"#IDBEGIN#" + v249 + "w#IDEND#", "", true}, // 250 characters
        {"#IDBEGIN#ABC", "", false},
        {"ABC#IDEND#", "", false},
        {"#IDEND##IDBEGIN#ABC", "", true},            // end before begin
        {"#IDBEGIN#A#IDEND##IDBEGIN#B#IDEND#", "A", true},
        {"#REPLYTOBEGIN#r@x#REPLYTOEND#", "", false},
    };
    for (const auto &c : cases) {
        // The prefix "#ID" is completed to "#IDBEGIN#" and "#IDEND#", so a "#REPLYTO" pair is
        // invisible to it.
        EXPECT_EQ(TypUtils::GetParam(c.data, "#ID"), c.value) << c.data;
        EXPECT_EQ(TypUtils::ExistParam(c.data, "#ID"), c.exists) << c.data;
    }
    EXPECT_EQ(TypUtils::GetParam(cases[8].data, "#REPLYTO"), "r@x");
}

TEST(MessageId, ShaOneOfTheEnvelopeAndSixTimeNumbers)
{
    // 4 March 2012, 05:06:07: the numbers 112, 2, 4, 5, 6, 7 without separators or leading zeros.
    std::tm when{};
    when.tm_year = 112;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    // The lambda captures when by reference, so changing when below changes the time every later
    // call sees.
    const TypUtilsUnix utils([&] { return when; });
    const std::string envelope = "Bonjour\n#DESTBEGIN#dr.martin,,#DESTEND#";
    // Digests from Python's hashlib over the same bytes followed by "11224567".
    EXPECT_EQ(utils.GetNewMessageID(envelope), "EA4C83FAFA4BC5312875A61663D2545D4C022BF3");
    EXPECT_EQ(utils.GetNewMessageID(""), "7C1369AB774B58586C818E004BE320CCAA5DC630");

    EXPECT_EQ(utils.GetNewMessageID(envelope), utils.GetNewMessageID(envelope));
    // One second later the digest input ends in "11224568", so the identifier must change.
    when.tm_sec = 8;
    EXPECT_NE(utils.GetNewMessageID(envelope), "EA4C83FAFA4BC5312875A61663D2545D4C022BF3");
}
