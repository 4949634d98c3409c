/*
 * Checks the generating side of the MIME parser: MailPart's quoted-printable and Base64 encoders,
 * and Email::generateEml, which rebuilds a parsed message as a basic header, an optional multipart
 * header and the full content. Each message test first parses a text with initFromEml, because
 * generateEml works from the parsed parts. The test then compares the getters against exact or
 * partial layouts. A parameterised suite covers the header lines that depend on the crypt hook's
 * type and decryption state.
 */
#include "parseurMime2/email.h"
#include "parseurMime2/mailDecoders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

using namespace zelkit::parser;

// A line holds 75 data characters and the soft-break "=", so 100 letters split as 75 + "=\r\n" +
// 25.
TEST(ParserGenerate, QuotedPrintableLinesStayWithin76Characters)
{
    EXPECT_EQ(MailPart::encodeQuotedPrintable(std::string(100, 'a')),
              std::string(75, 'a') + "=\r\n" + std::string(25, 'a'));
    // A blank just before a hard line end becomes =20, a tab ending the text =09, "=" =3D and the
    // high byte =E9, while a tab inside a line and the CRLF stay literal.
    EXPECT_EQ(MailPart::encodeQuotedPrintable("a \r\nb=\xE9\tc\t"), "a=20\r\nb=3D=E9\tc=09");
    // Blanks away from a line end stay literal, so the first line is 75 spaces and "=", which puts
    // the first CR at index 76.
    EXPECT_EQ(MailPart::encodeQuotedPrintable(std::string(200, ' ') + "x").find_first_of("\r"), 76u);

    // Draws from CR, LF, blank, tab, "=" and a high byte with a fixed seed, so a failure repeats;
    // lone CR and LF must survive the round trip.
    std::mt19937 random(5);
    std::string bytes(5000, '\0');
    for (char &b : bytes)
        b = "ab \t\r\n=\xE9"[random() % 8];
    const std::string encoded = MailPart::encodeQuotedPrintable(bytes);
    EXPECT_EQ(decodeQuotedPrintable(encoded), bytes);
    // When no CRLF remains, end becomes the size and start moves past it, which ends the loop; no
    // line may exceed 76 characters or end with a blank or tab.
    for (size_t start = 0, end; start < encoded.size(); start = end + 2) {
        end = std::min(encoded.find("\r\n", start), encoded.size());
        ASSERT_LE(end - start, 76u);
        ASSERT_TRUE(end == start || (encoded[end - 1] != ' ' && encoded[end - 1] != '\t'));
    }
}

TEST(ParserGenerate, Base64LinesOf75Characters)
{
    // 57 bytes give 76 Base64 characters; lines are cut at 75, so the result is 75 characters,
    // CRLF and the last character, 78 in all, with no line end after the final line.
    const std::string encoded = MailPart::encodeBase64(std::string(57, 'x'));
    EXPECT_EQ(encoded.size(), 78u);
    EXPECT_EQ(encoded.substr(75, 2), "\r\n");
    // Input this short fits one line and gets padding but no line end.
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
    // The body is UTF-8 labelled 7bit, which generation must relabel.
    ASSERT_EQ(email.initFromEml("From: a@x.fr\r\nTo: b@y.fr\r\nSubject: Bilan\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                                "caf\xC3\xA9"),
              0);
    ASSERT_EQ(email.generateEml(), 0);
    // The basic header starts with Mime-Version and writes To before From, whatever their order in
    // the input.
    EXPECT_TRUE(email.getBasicHeader().starts_with("Mime-Version: 1.0\r\nTo: b@y.fr\r\nFrom: a@x.fr\r\nSubject: Bilan\r\n"));
    const std::string &text = email.getMailContent();
    // The text part comes out as a Latin-1 byte, relabelled ISO-8859-1 with 8bit encoding.
    EXPECT_NE(text.find("\r\nContent-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                        "caf\xE9"),
              std::string::npos);
    EXPECT_EQ(email.getSubject(), "Bilan");
    EXPECT_EQ(email.getNumberOfPart(), 1u);
}

TEST(ParserGenerate, SeveralPartsBecomeMultipartWithAFreshBoundary)
{
    Email email;
    // The nested boundaries b and a must both be replaced by generated ones starting with
    // "mpart_".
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
    // The content ends with the closing boundary's "--" and no line end.
    EXPECT_EQ(text.substr(text.size() - 2), "--");
    // The alternative group counts as one part, with the html as its single alternative view; the
    // attachment sits at index 0 and the text at index 1.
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

namespace {

// Decides, as a caller's decryption would, the type of a message and whether it was decrypted.
class TypeHook : public EmailCryptUtils
{
public:
    TypeHook(int16_t type, bool decrypted) : m_type(type), m_decrypted(decrypted) {}
    void setEmail(Email &) override {}
    void getTypeEmail(int16_t &type) override { type = m_type; }
    // 0 means decrypted, 1 means not, which is how Email reads the hook's answer.
    int isDecrypted() override { return m_decrypted ? 0 : 1; }
    int crypt(int16_t) override { return 0; }

private:
    int16_t m_type;
    bool m_decrypted;
};

struct HeaderCase
{
    const char *label;
    int16_t type;
    bool decrypted;
    std::string extraFields; // header lines of the received message
    std::string expectedLines; // what the basic header writes after the Date line
};

// Lets gtest print a case by its label instead of dumping the struct's bytes.
void PrintTo(const HeaderCase &c, std::ostream *out)
{
    *out << c.label;
}

class GeneratedHeader : public testing::TestWithParam<HeaderCase>
{
};

} // namespace

TEST_P(GeneratedHeader, FollowsTheLayoutLineByLine)
{
    const HeaderCase &c = GetParam();
    Email email;
    ASSERT_EQ(email.initFromEml("From: a@x.fr\r\nTo: b@y.fr\r\nSubject: Bilan\r\nDate: Tue, 5 Mar 2013 10:20:30 +0100\r\n"
                                + c.extraFields + "Content-Type: text/plain\r\n\r\nBonjour\r\n"),
              0);
    TypeHook hook(c.type, c.decrypted);
    // Type 0 cases run with no hook at all and produce the default header.
    if (c.type != 0) {
        ASSERT_EQ(email.setEmailCryptUtils(&hook), 0);
    }
    ASSERT_EQ(email.generateEml(), 0);

    // The Date line is rebuilt through getDateEmailText, so the expectation uses the email's own
    // text rather than the input's spelling.
    const std::string basic = "Mime-Version: 1.0\r\nTo: b@y.fr\r\nFrom: a@x.fr\r\nSubject: Bilan\r\nDate: "
        + email.getDateEmailText() + "\r\n" + c.expectedLines;
    EXPECT_EQ(email.getBasicHeader(), basic);
    // With one part, the part's Content-Type follows the basic header directly, with no blank line
    // between.
    EXPECT_EQ(email.getMailContent(),
              basic + "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\nBonjour\r\n");
    EXPECT_EQ(email.getDateEmail(), 1362475230);
}

// The last argument turns labels into test-name suffixes, so they must be unique valid
// identifiers. Reply-To comes back as Reply-to after Cc and Bcc. Types 1 and 2 when not decrypted
// add the network marker line, type 1 decrypted adds its decrypted marker, and types 3 and 4
// decrypted add the S/MIME line.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratedHeader,
    testing::Values(
        HeaderCase{"Clear", 0, false, "", ""},
        HeaderCase{"CopiesAndReplyAddress", 0, false, "Cc: c@z.fr\r\nBcc: d@z.fr\r\nReply-To: r@z.fr\r\n",
                   "Cc: c@z.fr\r\nBcc: d@z.fr\r\nReply-to: r@z.fr\r\n"},
        HeaderCase{"ReplyAddressOnly", 0, false, "Reply-To: r@z.fr\r\n", "Reply-to: r@z.fr\r\n"},
        HeaderCase{"NetworkEncrypted", 1, false, "", "X-ZELVARON : 1\r\n"},
        HeaderCase{"NetworkType2", 2, false, "", "X-ZELVARON : 1\r\n"},
        HeaderCase{"NetworkDecrypted", 1, true, "Cc: c@z.fr\r\n", "Cc: c@z.fr\r\nX-ZELVARON-DECRYPTED\r\n"},
        HeaderCase{"SmimeDecrypted", 3, true, "", "X-SMIME-DECRYPTED\r\n"},
        HeaderCase{"SmimeType4Decrypted", 4, true, "", "X-SMIME-DECRYPTED\r\n"},
        HeaderCase{"SmimeNotDecrypted", 3, false, "", ""},
        HeaderCase{"OtherType", 5, true, "", ""}),
    [](const testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.label); });

TEST(ParserGenerate, TwoPartsGiveTheMultipartLayoutExactly)
{
    Email email;
    ASSERT_EQ(email.initFromEml("Subject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
                                "--b\r\nContent-Type: text/plain\r\n\r\ntexte\r\n"
                                "--b\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
                                "Content-Disposition: attachment; filename=a.pdf\r\nContent-ID: <p1>\r\n\r\nJVBERg==\r\n--b--\r\n"),
              0);
    ASSERT_EQ(email.generateEml(), 0);
    const std::string &other = email.getOtherHeader();
    const std::string prefix = "Content-Type: multipart/mixed;boundary=\"";
    ASSERT_TRUE(other.starts_with(prefix));
    // The boundary is the text between the quote that ends the prefix and the next quote.
    const std::string boundary = other.substr(prefix.size(), other.find('"', prefix.size()) - prefix.size());
    EXPECT_TRUE(boundary.starts_with("mpart_"));
    EXPECT_EQ(other, prefix + boundary + "\"\r\n");
    // Exact layout: a blank line after the multipart header, then parts opened by "--" and the
    // boundary, with names and file names quoted, the angle brackets of Content-ID dropped, the
    // Base64 body copied as it came, and a closing boundary without a line end.
    EXPECT_EQ(email.getMailContent(),
              email.getBasicHeader() + other + "\r\n"
                  + "--" + boundary + "\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"
                  "Content-Transfer-Encoding: 8bit\r\n\r\ntexte\r\n"
                  + "--" + boundary + "\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
                  "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"a.pdf\"\r\n"
                  "Content-ID: p1\r\n\r\nJVBERg==\r\n"
                  + "--" + boundary + "--");
}

TEST(ParserGenerate, NothingToGenerateOrSave)
{
    Email email;
    // With no part generateEml fails with kEmailNoPart, while saving the empty email still returns
    // 0.
    EXPECT_EQ(email.generateEml(), kEmailNoPart);
    EXPECT_EQ(email.saveParsedEmail(), 0);
}
