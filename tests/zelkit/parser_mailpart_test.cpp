/*
 * Checks MailPart on its own. It covers reading header lines and the parameters of Content-Type,
 * Content-Disposition, Content-Transfer-Encoding and Content-ID, splitting header from body, and
 * decoding Base64 and quoted-printable bodies. It also covers converting text/plain to Latin-1
 * once and handing texts out as a length followed by a copy into the caller's buffer. Most tests
 * parse a part with initFromMultiPartContent and read its getters. Others cover deep copies of
 * alternative views, the cursors over header lines and views, and the one-byte hex escape helper.
 */
#include "parseurMime2/mailpart.h"

#include <gtest/gtest.h>
#include <mbedtls/base64.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace zelkit::parser;

namespace {

// Parses a part's text as it appears between boundaries and records a failure if parsing does not
// return 0.
MailPart parsed(const std::string &text)
{
    MailPart part;
    EXPECT_EQ(part.initFromMultiPartContent(text), 0);
    return part;
}

std::string decoded(MailPart &part)
{
    std::string_view content;
    EXPECT_EQ(part.getDecodedContent(content), 0);
    return std::string(content);
}

// Encodes with mbedtls into a buffer of twice the input plus 4, more than Base64's four thirds
// plus terminator needs, trims to the reported length, and cuts 76-character lines, each ended by
// CRLF.
std::string base64Lines(const std::string &bytes)
{
    std::string encoded(bytes.size() * 2 + 4, '\0');
    size_t length = 0;
    mbedtls_base64_encode(reinterpret_cast<unsigned char *>(encoded.data()), encoded.size(), &length,
                          reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
    encoded.resize(length);
    std::string lines;
    for (size_t i = 0; i < encoded.size(); i += 76)
        lines += encoded.substr(i, 76) + "\r\n";
    return lines;
}

} // namespace

TEST(MailPart, ReadsTheContentTypeAndItsParameters)
{
    // Quotes around values are removed, a folded line joins its header, and a boundary stops at a
    // blank ("abc def" gives "abc"). chars= is read as charset and namX= as name, while c= is
    // ignored. A quoted name keeps its semicolon and high byte, and the type keeps its case and a
    // blank before the semicolon but loses leading blanks.
    const struct {
        std::string header;
        std::string type, charset, name, boundary;
    } cases[] = {
        { "Content-Type: text/plain; charset=\"iso-8859-2\"", "text/plain", "iso-8859-2", "", "" },
        { "Content-Type: text/plain; charset=utf-8; format=flowed", "text/plain", "utf-8", "", "" },
        { "Content-Type: multipart/alternative; boundary=\"b1\"; x=y", "multipart/alternative", "", "", "b1" },
        { "Content-Type: multipart/mixed;\r\n\tboundary=abc def", "multipart/mixed", "", "", "abc" },
        { "Content-Type: Text/HTML; chars=latin1; namX=a.htm; c=ignored", "Text/HTML", "latin1", "a.htm", "" },
        { "Content-Type: application/pdf; name=\"r\xE9sultat; 2.pdf\"; charset=x", "application/pdf", "x",
          "r\xE9sultat; 2.pdf", "" },
        { "Content-Type:   image/png ; name=\"\"", "image/png ", "", "", "" },
    };
    for (const auto &c : cases) {
        MailPart part = parsed(c.header + "\r\n\r\nbody");
        EXPECT_EQ(part.getContentType(), c.type) << c.header;
        EXPECT_EQ(part.getCharset(), c.charset) << c.header;
        EXPECT_EQ(part.getPjName(), c.name) << c.header;
        EXPECT_EQ(part.getBoundary(), c.boundary) << c.header;
        EXPECT_EQ(part.getEncodedContent(), "body") << c.header;
    }
}

TEST(MailPart, ReadsDispositionEncodingAndIdentifier)
{
    // The header name is matched in lower case too; name= is not taken as the file name, and the
    // quoted file name keeps its semicolon.
    MailPart part = parsed("content-disposition: attachment; name=no; filename=\"a;b.pdf\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n"
                           "Content-ID:  <part1.x>\r\n"
                           "X-Other: kept\r\n\r\nQUJD");
    EXPECT_EQ(part.getContentDisposition(), "attachment");
    EXPECT_EQ(part.getFileName(), "a;b.pdf");
    EXPECT_EQ(part.getTransferEncoding(), "base64");
    // Blanks and angle brackets around the identifier are removed.
    EXPECT_EQ(part.getContentID(), "part1.x");
    EXPECT_EQ(part.getContentType(), "");
    EXPECT_EQ(decoded(part), "ABC");
    // All four lines are kept, the unrecognised X-Other included; index 4 is one past the last.
    ASSERT_EQ(part.getNumberOfHeader(), 4u);
    std::string_view line;
    EXPECT_EQ(part.getHeaderAt(3, line), 0);
    EXPECT_EQ(line, "X-Other: kept");
    EXPECT_EQ(part.getHeaderAt(4, line), kPartNothing);
    // getAllHeader returns the header text as written, not rebuilt from the fields.
    EXPECT_EQ(part.getAllHeader().substr(0, 35), "content-disposition: attachment; na");
}

TEST(MailPart, LineEndsOfEveryKindEndHeaderLines)
{
    // CRLF and a lone LF both end header lines and form the blank line.
    for (const std::string eol : { "\r\n", "\n" }) {
        MailPart part = parsed("Content-Type: text/html" + eol + "Content-Transfer-Encoding: quoted-printable" + eol
                               + eol + "<p>caf=E9</p>" + eol);
        EXPECT_EQ(part.getContentType(), "text/html");
        // The body's final line end survives decoding.
        EXPECT_EQ(decoded(part), "<p>caf\xE9</p>" + eol);
    }
}

TEST(MailPart, WhatIsHeaderAndWhatIsBody)
{
    // A single line is body even with a line end, while two lines make the first a header. Only
    // the first blank line is consumed, so a second one stays at the start of the body.
    const struct {
        std::string text;
        size_t headers;
        std::string body;
    } cases[] = {
        { "\r\nContent-Type: text/html\r\n", 0, "Content-Type: text/html\r\n" }, // an empty first line: no header
        { "Hello\r\n", 0, "Hello\r\n" },                                        // one line alone is body
        { "Content-Type: text/html\r\n", 0, "Content-Type: text/html\r\n" },
        { "\r\nA: 1\r\n", 0, "A: 1\r\n" },
        { "Content-Type: text/html", 0, "Content-Type: text/html" },
        { "A: 1\r\nno line end", 1, "no line end" },
        { "A: 1\r\nB: 2\r\n\r\n\r\nbody", 2, "\r\nbody" },
        { "A: 1\rB: 2\r\n\r\nbody", 1, "body" }, // a lone CR passes over the text before it
    };
    for (const auto &c : cases) {
        MailPart part = parsed(c.text);
        EXPECT_EQ(part.getNumberOfHeader(), c.headers) << c.text;
        EXPECT_EQ(part.getEncodedContent(), c.body) << c.text;
    }
}

TEST(MailPart, JoinsAtMostThirtyContinuationLines)
{
    // 31 continuation lines follow: the first 30 join the X-Long line, with the fold before "30"
    // becoming one blank, and the 31st stays a header line of its own, tab included.
    std::string text = "X-Long: 0";
    for (int i = 1; i <= 31; ++i)
        text += "\r\n\t" + std::to_string(i);
    MailPart part = parsed(text + "\r\n\r\nbody");
    ASSERT_EQ(part.getNumberOfHeader(), 2u);
    std::string_view line;
    part.getHeaderAt(0, line);
    EXPECT_EQ(line.substr(line.size() - 5), "29 30");
    part.getHeaderAt(1, line);
    EXPECT_EQ(line, "\t31");
}

TEST(MailPart, DecodesBase64AndQuotedPrintableBodies)
{
    std::mt19937 random(7);
    std::string bytes(3001, '\0');
    for (char &b : bytes)
        b = static_cast<char>(random());
    // BASE64 in upper case is accepted, and the decoded length matches all 3001 random bytes.
    MailPart binary = parsed("Content-Transfer-Encoding: BASE64\r\n\r\n" + base64Lines(bytes));
    size_t length = 0;
    EXPECT_EQ(binary.getDecodedContentLenght(length), 0);
    EXPECT_EQ(length, bytes.size());
    EXPECT_EQ(decoded(binary), bytes);

    // A soft break "=\r\n" vanishes, "=3D" becomes "=", and an underscore stays an underscore.
    MailPart text = parsed("Content-Transfer-Encoding: quoted-printable\r\n\r\nun=\r\n deux =3D 2_a=\r\n");
    EXPECT_EQ(decoded(text), "un deux = 2_a");

    // An 8bit body with an embedded NUL is returned whole, so decoding keeps the length.
    MailPart raw = parsed("Content-Transfer-Encoding: 8bit\r\n\r\n" + std::string("a\0b", 3));
    EXPECT_EQ(decoded(raw), std::string("a\0b", 3));
}

TEST(MailPart, TextBodiesBecomeLatin1Once)
{
    MailPart utf8 = parsed("Content-Type: text/plain; charset=UTF-8\r\n\r\nprix 5 \xE2\x82\xAC, caf\xC3\xA9");
    // After conversion the charset reads ISO8859-1, and a second decode gives the same bytes
    // instead of converting again.
    EXPECT_EQ(decoded(utf8), "prix 5 \xA1, caf\xE9");
    EXPECT_EQ(utf8.getCharset(), "ISO8859-1");
    EXPECT_EQ(decoded(utf8), "prix 5 \xA1, caf\xE9");

    MailPart polish = parsed("Content-Type: text/plain; charset=\"iso-8859-2\"\r\n\r\n\xA3\xF3" "d\xBC \xB3");
    // iso-8859-2 is converted too, and the last byte of this body comes out as "?".
    EXPECT_EQ(decoded(polish), "L\xF3" "dz ?");
    EXPECT_EQ(polish.getCharset(), "ISO8859-1");

    MailPart ascii = parsed("Content-Type: text/plain; charset=US-ASCII\r\n\r\nabc");
    EXPECT_EQ(decoded(ascii), "abc");
    EXPECT_EQ(ascii.getCharset(), "ISO8859-1");

    // Only text/plain is converted.
    MailPart html = parsed("Content-Type: text/html; charset=utf-8\r\n\r\ncaf\xC3\xA9");
    EXPECT_EQ(decoded(html), "caf\xC3\xA9");
    EXPECT_EQ(html.getCharset(), "utf-8");
}

TEST(MailPart, SinglePartContentHasTheMessagesFields)
{
    MailPart part;
    // The type and encoding come from the arguments, not from the text: the type loses its charset
    // parameter, and the text is not split into header lines.
    EXPECT_EQ(part.initFromSinglePartContent("A: b\r\n\r\nPGI+", "text/html; charset=x", "base64", ""), 0);
    EXPECT_EQ(part.getContentType(), "text/html");
    EXPECT_EQ(part.getCharset(), "x");
    EXPECT_EQ(part.getNumberOfHeader(), 0u);
    EXPECT_EQ(part.getContentType(), "text/html");
    size_t length = 0;
    EXPECT_EQ(part.getDecodedContentLenght(length), 0);
    EXPECT_EQ(length, 4u); // the whole text "A: b\r\n\r\nPGI+" is Base64, blanks, colon and line ends skipped
}

TEST(MailPart, DecodingNeedsAContent)
{
    // A part never parsed has no content, so decoding reports kPartNothing until setDecodedContent
    // supplies one.
    MailPart part;
    std::string_view content;
    EXPECT_EQ(part.getDecodedContent(content), kPartNothing);
    part.setDecodedContent("ready");
    EXPECT_EQ(part.getDecodedContent(content), 0);
    EXPECT_EQ(content, "ready");
}

TEST(MailPart, CopiesCarryTheirAlternativeViews)
{
    MailPart first = parsed("Content-Type: text/plain\r\n\r\ntext");
    EXPECT_EQ(first.getAlternativeViewAt(0), nullptr);
    first.addAlternativeView(parsed("Content-Type: text/html\r\n\r\n<p>html</p>"));
    // The copy owns its alternative views: renaming the original's view leaves the copy's view as
    // text/html.
    MailPart copy = first;
    first.getAlternativeViewAt(0)->setContentType("text/changed");
    ASSERT_NE(copy.getAlternativeViewAt(0), nullptr);
    EXPECT_EQ(copy.getAlternativeViewAt(0)->getContentType(), "text/html");
    EXPECT_EQ(copy.getAlternativeViewAt(1), nullptr);
    // asAlternativeView(false) drops the views.
    copy.asAlternativeView(false);
    EXPECT_EQ(copy.getAlternativeViewAt(0), nullptr);
}

TEST(MailPart, TextsAreHandedOutByLengthThenCopy)
{
    const std::string text = "Content-Type: application/pdf; name=\"a.pdf\"; charset=x; boundary=y\r\n"
                             "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=b.pdf\r\n"
                             "Content-ID: <id1>\r\n\r\nJVBERg==";
    MailPart part = parsed(text);
    // Each pair gives a length without the terminator and then copies the text plus a NUL. The
    // expected header lines drop the last 10 characters, CRLF and "JVBERg==", so the last header's
    // CRLF is kept. charset and boundary are read even on an application type, and name and file
    // name come from different headers.
    const struct
    {
        const char *what;
        std::size_t length;
        std::function<int(char *)> copy;
        std::string expected;
    } texts[] = {
        {"raw", part.getPartContentLenght(), [&](char *d) { return part.getPartContent(d); }, text},
        {"encoded", part.getEncodedContentLenght(), [&](char *d) { return part.getEncodedContent(d); }, "JVBERg=="},
        {"type", part.getContentTypeLenght(), [&](char *d) { return part.getContentType(d); }, "application/pdf"},
        {"encoding", part.getTransferEncodingLenght(), [&](char *d) { return part.getTransferEncoding(d); }, "base64"},
        {"disposition", part.getContentDispositionLenght(), [&](char *d) { return part.getContentDisposition(d); },
         "attachment"},
        {"file name", part.getFileNameLenght(), [&](char *d) { return part.getFileName(d); }, "b.pdf"},
        {"name", part.getPjNameLenght(), [&](char *d) { return part.getPjName(d); }, "a.pdf"},
        {"charset", part.getCharsetLenght(), [&](char *d) { return part.getCharset(d); }, "x"},
        {"boundary", part.getBoundaryLenght(), [&](char *d) { return part.getBoundary(d); }, "y"},
        {"identifier", part.getContentIDLenght(), [&](char *d) { return part.getContentID(d); }, "id1"},
        {"header lines", part.getAllHeaderLenght(), [&](char *d) { return part.getAllHeader(d); },
         text.substr(0, text.size() - 10)},
    };
    for (const auto &handed : texts) {
        // Eight spare '#' bytes show that the copy writes exactly length characters and a NUL,
        // checked through length + 1.
        std::string buffer(handed.length + 8, '#');
        EXPECT_EQ(handed.copy(buffer.data()), 0) << handed.what;
        EXPECT_EQ(buffer.substr(0, handed.length + 1), handed.expected + '\0') << handed.what;
        EXPECT_EQ(handed.copy(nullptr), kPartNoBuffer) << handed.what;
    }

    std::size_t length = 0;
    ASSERT_EQ(part.getDecodedContentLenght(length), 0);
    // The decoded length, 4 here, excludes the NUL, so the buffer needs one byte more.
    std::string decodedCopy(length + 1, '#');
    EXPECT_EQ(part.getDecodedContent(decodedCopy.data()), 0);
    EXPECT_EQ(decodedCopy, std::string("%PDF") + '\0');
    EXPECT_EQ(part.getDecodedContent(static_cast<char *>(nullptr)), kPartNoBuffer);
    MailPart empty;
    char buffer[8];
    // A part never parsed has nothing to decode, even when a buffer is given.
    EXPECT_EQ(empty.getDecodedContent(buffer), kPartNothing);
}

TEST(MailPart, CursorsWalkTheHeaderLinesAndTheViews)
{
    MailPart part = parsed("Content-Type: text/plain\r\nX-Un: 1\r\nX-Deux: 2\r\n\r\ntexte");
    std::string_view line;
    std::vector<std::string> lines;
    // getFirstHeader resets the cursor and getNextHeader advances it; both return 0 while they
    // produce a line.
    for (int status = part.getFirstHeader(line); status == 0; status = part.getNextHeader(line))
        lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"Content-Type: text/plain", "X-Un: 1", "X-Deux: 2"}));
    EXPECT_EQ(part.getNextHeader(line), kPartNothing); // past the last, it stays past
    // getLastHeader does not depend on the cursor.
    ASSERT_EQ(part.getLastHeader(line), 0);
    EXPECT_EQ(line, "X-Deux: 2");
    MailPart bodyOnly;
    EXPECT_EQ(bodyOnly.getFirstHeader(line), kPartNothing);
    EXPECT_EQ(bodyOnly.getLastHeader(line), kPartNothing);
    EXPECT_EQ(bodyOnly.getAllHeaderLenght(), 0u);

    EXPECT_EQ(part.getFirstAlternativeView(), nullptr);
    part.addAlternativeView(parsed("Content-Type: text/html\r\n\r\n<p>html</p>"));
    part.addAlternativeView(parsed("Content-Type: text/enriched\r\n\r\nrich"));
    std::vector<std::string> views;
    // The view cursor gives null after the last view and stays there.
    for (MailPart *view = part.getFirstAlternativeView(); view; view = part.getNextAlternativeView())
        views.push_back(view->getContentType());
    EXPECT_EQ(views, (std::vector<std::string>{"text/html", "text/enriched"}));
    EXPECT_EQ(part.getNextAlternativeView(), nullptr);
    ASSERT_NE(part.getLastAlternativeView(), nullptr);
    EXPECT_EQ(part.getLastAlternativeView()->getContentType(), "text/enriched");
    part.asAlternativeView(false);
    EXPECT_EQ(part.getLastAlternativeView(), nullptr);
}

TEST(MailPart, ConvertCharToHexaString)
{
    // Each byte becomes "=" and two upper-case hex digits.
    const std::pair<unsigned char, const char *> cases[] = {{0x00, "=00"}, {'=', "=3D"}, {0xE9, "=E9"}, {0xFF, "=FF"}};
    for (const auto &[byte, expected] : cases) {
        // The '#' fill shows the function itself writes the NUL into the fourth byte.
        char text[4] = {'#', '#', '#', '#'};
        MailPart::convertCharToHexaString(byte, text);
        EXPECT_STREQ(text, expected);
    }
}
