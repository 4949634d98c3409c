#include "parseurMime2/email.h"
#include "parseurMime2/mailDecoders.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace zelkit::parser;

TEST(ParserGenerate, QuotedPrintableLinesStayWithin76Characters)
{
    EXPECT_EQ(MailPart::encodeQuotedPrintable(std::string(100, 'a')),
              std::string(75, 'a') + "=\r\n" + std::string(25, 'a'));
    EXPECT_EQ(MailPart::encodeQuotedPrintable("a \r\nb=\xE9\tc\t"), "a=20\r\nb=3D=E9\tc=09");
    EXPECT_EQ(MailPart::encodeQuotedPrintable(std::string(200, ' ') + "x").find_first_of("\r"), 76u);

    std::mt19937 random(5);
    std::string bytes(5000, '\0');
    for (char &b : bytes)
        b = "ab \t\r\n=\xE9"[random() % 8];
    const std::string encoded = MailPart::encodeQuotedPrintable(bytes);
    EXPECT_EQ(decodeQuotedPrintable(encoded), bytes);
    for (size_t start = 0, end; start < encoded.size(); start = end + 2) {
        end = std::min(encoded.find("\r\n", start), encoded.size());
        ASSERT_LE(end - start, 76u);
        ASSERT_TRUE(end == start || (encoded[end - 1] != ' ' && encoded[end - 1] != '\t'));
    }
}

TEST(ParserGenerate, Base64LinesOf75Characters)
{
    const std::string encoded = MailPart::encodeBase64(std::string(57, 'x'));
    EXPECT_EQ(encoded.size(), 78u);
    EXPECT_EQ(encoded.substr(75, 2), "\r\n");
    EXPECT_EQ(MailPart::encodeBase64("A"), "QQ==");
    std::mt19937 random(3);
    std::string bytes(1000, '\0');
    for (char &b : bytes)
        b = static_cast<char>(random());
    EXPECT_EQ(decodeBase64(MailPart::encodeBase64(bytes)), bytes);
}

TEST(ParserGenerate, OnePartMessage)
{
    Email email;
    ASSERT_EQ(email.initFromEml("From: a@x.fr\r\nTo: b@y.fr\r\nSubject: Bilan\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                                "caf\xC3\xA9"),
              0);
    ASSERT_EQ(email.generateEml(), 0);
    EXPECT_TRUE(email.getBasicHeader().starts_with("Mime-Version: 1.0\r\nTo: b@y.fr\r\nFrom: a@x.fr\r\nSubject: Bilan\r\n"));
    const std::string &text = email.getMailContent();
    EXPECT_NE(text.find("\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                        "caf\xE9"),
              std::string::npos);
    EXPECT_EQ(email.getSubject(), "Bilan");
    EXPECT_EQ(email.getNumberOfPart(), 1u);
}

TEST(ParserGenerate, SeveralPartsBecomeMultipartWithAFreshBoundary)
{
    Email email;
    ASSERT_EQ(email.initFromEml("Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                                "--b\r\nContent-Type: multipart/alternative; boundary=a\r\n\r\n"
                                "--a\r\nContent-Type: text/plain\r\n\r\ntexte\r\n"
                                "--a\r\nContent-Type: text/html\r\n\r\n<p>mpart_</p>\r\n--a--\r\n"
                                "--b\r\nContent-Type: application/pdf; name=a.pdf\r\nContent-Transfer-Encoding: base64\r\n"
                                "Content-Disposition: attachment; filename=a.pdf\r\n\r\nJVBERg==\r\n--b--\r\n"),
              0);
    ASSERT_EQ(email.generateEml(), 0);
    EXPECT_TRUE(email.getOtherHeader().starts_with("Content-Type: multipart/mixed;boundary=\"mpart_"));
    const std::string &text = email.getMailContent();
    EXPECT_NE(text.find("Content-Type: multipart/alternative;boundary=\"mpart_"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "--");
    ASSERT_EQ(email.getNumberOfPart(), 2u);
    MailPart *part = nullptr;
    email.getMailPartAt(1, part);
    std::string_view content;
    part->getDecodedContent(content);
    EXPECT_EQ(content, "texte");
    EXPECT_EQ(part->getNumberOfAlternativeView(), 1u);
    email.getMailPartAt(0, part);
    part->getDecodedContent(content);
    EXPECT_EQ(content, "%PDF");
    EXPECT_EQ(part->getFileName(), "a.pdf");
}

TEST(ParserGenerate, NothingToGenerateOrSave)
{
    Email email;
    EXPECT_EQ(email.generateEml(), kEmailNoPart);
    EXPECT_EQ(email.saveParsedEmail(), 0);
}
