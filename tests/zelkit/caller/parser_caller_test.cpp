// The message parser, its parts and the charset converter as a program that links libzelkit.so sees them.
#include "parseurMime2/CharsetConverter.h"
#include "parseurMime2/email.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelkit::parser;

namespace {

// One message shared by several tests: an encoded-word sender and subject, a date at +0100, and a
// multipart/mixed body with a quoted-printable UTF-8 text and a Base64 PDF attachment.
const std::string kMessage = "From: =?iso-8859-1?Q?Dr_H=E9l=E8ne?= <h@x.fr>\r\n"
                             "Subject: =?utf-8?Q?R=C3=A9sultats?=\r\n"
                             "Date: Tue, 3 Mar 2009 14:05:06 +0100\r\n"
                             "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                             "--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Content-Transfer-Encoding: quoted-printable\r\n\r\nGlyc=C3=A9mie normale\r\n"
                             "--b\r\nContent-Type: application/pdf; name=\"cr.pdf\"\r\n"
                             "Content-Disposition: attachment; filename=\"cr.pdf\"\r\n"
                             "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n--b--\r\n";

// A ZelMutex that only counts its calls, so a test can see that the message takes the caller's
// mutex and releases it as often as it takes it.
class CountingMutex : public ZelMutex
{
public:
    void lock() override { ++locks; }
    void unlock() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
};

TEST(LibraryCaller, ParsesStoresAndReadsBackAMessage)
{
    CountingMutex mutex;
    // The mutex is declared before the message, so it outlives the message whatever the message
    // does with it.
    Email email(&mutex);
    ASSERT_EQ(email.initFromEml(kMessage), 0);
    // The expected texts hold one byte per accented letter: encoded words, UTF-8 ones included,
    // come out in a single-byte charset.
    EXPECT_EQ(email.getSubject(), "R\xE9sultats");
    EXPECT_EQ(email.getEmailFrom(), "Dr H\xE9l\xE8ne <h@x.fr>");
    ASSERT_EQ(email.getNumberOfPart(), 2u);
    EXPECT_EQ(email.getNumberOfPj(), 1u);
    MailPart *text = nullptr;
    ASSERT_EQ(email.getMailPartAt(0, text), 0);
    std::string_view decoded;
    ASSERT_EQ(text->getDecodedContent(decoded), 0);
    EXPECT_EQ(decoded, "Glyc\xE9mie normale");
    // The copy belongs to the caller through the unique_ptr, apart from the message.
    const std::unique_ptr<MailPart> attachment = email.getCopyMailPartAt(1);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->getFileName(), "cr.pdf");
    ASSERT_EQ(attachment->getDecodedContent(decoded), 0);
    EXPECT_EQ(decoded, "%PDF");
    EXPECT_GT(mutex.locks, 0); // the date was read under the caller's mutex
    EXPECT_EQ(mutex.locks, mutex.unlocks);

    // A folder per process id, so runs that happen at the same time do not share files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("zelkit-caller-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    email.setWorkFolder(folder.string() + "/");
    email.setNomBal("Entree");
    ASSERT_EQ(email.save(), 0);
    std::string record;
    // The record is written and read back with the same last argument, 2, on both sides.
    ASSERT_EQ(email.getTocContent(record, 2), 0);
    Email back;
    ASSERT_EQ(back.initFromToc(record, "Entree", "", 2), 0);
    // The work folder is set on the new message before its content is asked for.
    back.setWorkFolder(folder.string() + "/");
    EXPECT_EQ(back.getNumberOfPart(), 2u);
    // The content read back is, byte for byte, the text first parsed.
    EXPECT_EQ(back.getMailContent(), kMessage);
    std::filesystem::remove_all(folder);
}

TEST(LibraryCaller, ConvertsCharsets)
{
    CharsetConverter converter;
    // Only the origin charset is set; the target is whatever the converter uses by default.
    ASSERT_EQ(converter.setOrigineCharset(CharsetConverterCharset::UTF8), 0);
    ASSERT_EQ(converter.setOrigine("H\xC3\xA9l\xC3\xA8ne \xE2\x82\xAC"), 0);
    ASSERT_EQ(converter.convert(), 0);
    std::size_t length = 0;
    ASSERT_EQ(converter.getConvertedLenght(length), 0);
    // length leaves out the terminator. The buffer has one byte more and is filled with 'x', so
    // EXPECT_STREQ passes only if getConverted writes a NUL right after the text.
    std::string copy(length + 1, 'x');
    ASSERT_EQ(converter.getConverted(copy.data()), 0);
    // Each two-byte UTF-8 letter becomes one byte, and so does the three-byte character.
    EXPECT_STREQ(copy.c_str(), "H\xE9l\xE8ne \xA1");

    // After init, as new: no origin to convert, and a text copied unchanged once it has one.
    ASSERT_EQ(converter.init(), 0);
    // init also drops the UTF-8 origin charset; otherwise the second text would be converted as
    // the first was.
    EXPECT_EQ(converter.convert(), kConverterNoOrigin);
    EXPECT_EQ(converter.getConverted(), "");
    ASSERT_EQ(converter.setOrigine("H\xC3\xA9"), 0);
    ASSERT_EQ(converter.convert(), 0);
    EXPECT_EQ(converter.getConverted(), "H\xC3\xA9");
}

// The message and its parts offer the same text helpers.
template <typename Parser>
class LibraryCallerTextHelpers : public testing::Test
{
};
using Parsers = testing::Types<Email, MailPart>;
// Each typed test runs once with Email and once with MailPart, calling the static helpers through
// TypeParam.
TYPED_TEST_SUITE(LibraryCallerTextHelpers, Parsers);

TYPED_TEST(LibraryCallerTextHelpers, TrimCompareFindAndFree)
{
    // Only blanks and tabs are trimmed: CR and LF stay, as the last pair shows, and a text of
    // blanks alone trims to empty.
    for (const auto &[text, trimmed] : {std::pair<const char *, const char *>{" \t abc d\t ", "abc d"},
                                        {"", ""},
                                        {" \t ", ""},
                                        {"\r\nx\r\n", "\r\nx\r\n"}})
        EXPECT_EQ(TypeParam::myTrim(text), trimmed) << text;

    // Case is ignored. With n = 2 the comparison stops before the difference, and within n it
    // stops at a NUL. n = 0, and a null first text against an empty one, compare equal. Bytes
    // above 127 are not case-folded.
    const struct {
        const char *a, *b;
        std::size_t n;
        int sign; // of the comparison over n bytes
    } comparisons[] = {
        {"Content-Type", "CONTENT-TYPE", 100, 0}, {"abc", "abd", 100, -1}, {"abd", "ABC", 100, 1},
        {"ab", "abc", 100, -1},                   {"abc", "abd", 2, 0},    {"ab\0x", "AB\0y", 4, 0},
        {"", "", 0, 0},                           {nullptr, "", 5, 0},     {"\xE9", "\xC9", 1, 1},
    };
    for (const auto &c : comparisons) {
        // Only the sign of a result is specified, so it is mapped to -1, 0 or 1 before comparing.
        const auto sign = [](int value) { return (value > 0) - (value < 0); };
        EXPECT_EQ(sign(TypeParam::myStrncasecmp(c.a, c.b, c.n)), c.sign) << c.a << " " << c.b << " " << c.n;
        // myStrcasecmp is checked only on rows with n = 100, which is longer than every text, so
        // there the bounded and unbounded comparisons must agree.
        if (c.n == 100) {
            EXPECT_EQ(sign(TypeParam::myStrcasecmp(c.a, c.b)), c.sign) << c.a << " " << c.b;
        }
    }

    const char *header = "Content-Type: Multipart/Mixed; boundary=x";
    // Results are pointers into the header: "Content-Type: " is 14 characters, and adding
    // "Multipart/Mixed; " brings the offset to 31.
    EXPECT_EQ(TypeParam::myStrcasestr(header, "multipart/mixed"), header + 14);
    EXPECT_EQ(TypeParam::myStrcasestr(header, "BOUNDARY="), header + 31);
    EXPECT_EQ(TypeParam::myStrcasestr(header, "alternative"), nullptr);
    // An empty needle matches at the start of the text.
    EXPECT_EQ(TypeParam::myStrcasestr(header, ""), header);

    char *block = static_cast<char *>(std::malloc(8));
    // The pointer is passed by reference and cleared after it is freed.
    TypeParam::myFree(block);
    EXPECT_EQ(block, nullptr);
    // A second call on the cleared pointer finds nothing to free.
    TypeParam::myFree(block); // a cleared reference frees nothing
    block = static_cast<char *>(std::malloc(8));
    // disposePtr clears the pointer in the same way.
    TypeParam::disposePtr(block);
    EXPECT_EQ(block, nullptr);
}

TEST(LibraryCaller, TheConverterFreesABlock)
{
    char *block = static_cast<char *>(std::malloc(8));
    // The converter's myFree clears the pointer too, so the second call finds nothing to free.
    CharsetConverter::myFree(block);
    EXPECT_EQ(block, nullptr);
    CharsetConverter::myFree(block);
    EXPECT_EQ(block, nullptr);
}

TEST(LibraryCaller, ChecksumsAndTheDateAsText)
{
    // The standard CRC-32 check value of "123456789"; no bytes give 0.
    EXPECT_EQ(Email::chksum_crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Email::chksum_crc32("", 0), 0u);
    EXPECT_EQ(Email::chksum_crc32(kMessage.data(), kMessage.size()),
              Email::chksum_crc32(kMessage.data(), kMessage.size()));
    // The table is that of the reflected CRC-32: entry 128 is the polynomial EDB88320 itself.
    const uint32_t *table = Email::chksum_crc32gentab();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);

    ::setenv("TZ", "UTC", 1);
    ::tzset();
    Email email;
    ASSERT_EQ(email.setDateEmail("Tue, 3 Mar 2009 14:05:06 +0100"), 0);
    char text[kEmailDateTextSize];
    ASSERT_EQ(email.getDateEmail(text), 0);
    // 14:05:06 at +0100 is 13:05:06 in UTC, and the day is written with two digits.
    EXPECT_STREQ(text, "Tue, 03 Mar 2009 13:05:06 +0000");
    EXPECT_EQ(email.getDateEmail(nullptr), kEmailNoBuffer);
    // Seconds since 1970: the 14306 days up to that day make 1236038400 s, and 13 h 5 min 6 s add
    // 47106 s, for 1236085506.
    EXPECT_EQ(email.getDateEmail(), 1236085506);
}

TEST(LibraryCaller, HeaderWordsDecodedInPlace)
{
    const struct {
        std::string in;
        int status;
        std::string out; // the value afterwards
    } cases[] = {
        {"=?iso-8859-1?Q?Caf=E9_cr=E8me?=", 0, "Caf\xE9 cr\xE8me"}, // "_" is a blank in a word
        {"=?utf-8?B?Q2Fmw6k=?=", 0, "Caf\xE9"},
        {"=?iso-8859-2?Q?=A3odz?=", 0, "Lodz"},
        {"=?ISO-8859-1?Q?a?= =?ISO-8859-1?q?b?=", 0, "a b"},
        {"x =?iso-8859-1?X?abc?= y", 0, "x  y"}, // another letter drops the word
        {"a=?x?Q?\?=b", 0, "a?x?Q?\?=b"},         // no encoded text: only the "=" goes
        {"a_b =?utf-8?Q?ok?=", 0, "a_b ok"},     // outside a word "_" stays
        {"=?iso-8859-1?Q?ok?= =?iso-8859-1?Q?cut", kWordWithoutEnd, "=?iso-8859-1?Q?ok?= =?iso-8859-1?Q?cut"},
        {"=?utf-8?B?Q2Fmw6k=", kWordWithoutEnd, "=?utf-8?B?Q2Fmw6k="},
        {"=?utf-8", kWordWithoutEnd, "=?utf-8"},
    };
    // Rows with kWordWithoutEnd leave the whole value untouched, even an earlier complete word.
    // The blank between two encoded words is kept, and an unknown letter drops its word but not
    // the blanks around it.
    for (const auto &c : cases) {
        std::string value = c.in;
        EXPECT_EQ(Email::decodeMailHeader(value), c.status) << c.in;
        EXPECT_EQ(value, c.out) << c.in;
    }
}

TEST(LibraryCaller, OneEncodedWordByItsLetter)
{
    // The encoding letter is read in either case; any other letter gives kUnknownWordEncoding.
    const struct {
        const char *charset;
        char letter;
        const char *encoded;
        int status;
        std::string decoded;
    } cases[] = {
        {"utf-8", 'B', "w6k=", 0, "\xE9"},         {"utf-8", 'b', "w6k=", 0, "\xE9"},
        {"iso-8859-1", 'Q', "a_b=E9", 0, "a b\xE9"}, {"ISO-8859-2", 'q', "=A3", 0, "L"},
        {"utf-8", 'X', "w6k=", kUnknownWordEncoding, ""}, {"utf-8", 'x', "w6k=", kUnknownWordEncoding, ""},
        {"utf-8", '?', "w6k=", kUnknownWordEncoding, ""},
    };
    for (const auto &c : cases) {
        // A start value that must not survive: it is replaced on success and cleared on an unknown
        // letter.
        std::string decoded = "before";
        EXPECT_EQ(Email::convertMailHeader(c.charset, c.letter, c.encoded, decoded), c.status) << c.letter;
        EXPECT_EQ(decoded, c.decoded) << c.letter;
    }
}

// The message decodes as header words write them, its parts as bodies do: the two differ on "_" only.
TEST(LibraryCaller, QuotedPrintableOfTheMessageAndOfItsParts)
{
    const struct {
        std::string in, byEmail, byPart;
    } cases[] = {
        {"a_b", "a b", "a_b"},
        {"Caf=E9_=3D_5", "Caf\xE9 = 5", "Caf\xE9_=_5"},
        {"soft=\r\nbreak=\nand=\rmore", "softbreakandmore", "softbreakandmore"},
        {"a==b", "a=b", "a=b"},
        {"cut=", "cut", "cut"},
        {"", "", ""},
    };
    // Soft line breaks ending in CRLF, LF or CR are all removed, a "=" at the end of the text is
    // dropped, and "==" leaves one "=".
    for (const auto &c : cases) {
        std::string bytes = "before";
        EXPECT_EQ(Email::decodeQuotedPrintable(c.in, bytes), 0) << c.in;
        EXPECT_EQ(bytes, c.byEmail) << c.in;
        EXPECT_EQ(MailPart::decodeQuotedPrintable(c.in, bytes), 0) << c.in;
        EXPECT_EQ(bytes, c.byPart) << c.in;
    }
}

TEST(LibraryCaller, Base64OfTheMessageAndOfItsParts)
{
    const struct {
        std::string_view in;
        int status;
        std::string out;
    } cases[] = {
        {"QUJD", 0, "ABC"},
        {"QQ==", 0, "A"},
        {"QUI=", 0, "AB"},
        {"QU\r\nJ\xC3\xA9" "D", 0, "ABC"}, // bytes outside the alphabet are skipped
        {"QQ==QUJD", 0, "A"},                  // decoding stops at the first "="
        {"QUJDR", 0, "ABC"},                   // a lone last character gives nothing
        {"", 0, ""},
        {std::string_view(), kDecoderNoRoom, ""}, // no text at all
    };
    // Both decoders are taken as function pointers and must give the same status and bytes on
    // every row.
    for (auto decode : {&Email::decodeBase64, &MailPart::decodeBase64})
        for (const auto &c : cases) {
            std::string bytes = "before";
            // A default string_view has no data, which gives kDecoderNoRoom with the output still
            // cleared, while an empty text decodes to nothing with status 0.
            EXPECT_EQ(decode(c.in, bytes), c.status) << c.in;
            EXPECT_EQ(bytes, c.out) << c.in;
            EXPECT_EQ(bytes.size(), c.out.size()) << c.in;
        }
}

TEST(LibraryCaller, AnEncryptedTextLeavesTheMessageAsItWas)
{
    Email email;
    ASSERT_EQ(email.initFromEml(kMessage), 0);
    // An encrypted text given to a message already parsed returns 0 and changes neither its
    // content, its subject nor its parts.
    EXPECT_EQ(email.initFromCryptEml("Subject: other\r\n\r\nbody\r\n"), 0);
    EXPECT_EQ(email.getMailContent(), kMessage);
    EXPECT_EQ(email.getSubject(), "R\xE9sultats");
    EXPECT_EQ(email.getNumberOfPart(), 2u);
}

bool onlyDigits(std::string_view text)
{
    // An empty text does not count as digits, so a bare "mpart_" boundary fails.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(LibraryCaller, ABoundaryThatNoneOfTheTextsHolds)
{
    // Texts full of what a boundary drawn now begins with.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // The day, the zero-based month and the four-digit year, unpadded, taken from the local time
    // now.
    const std::string prefix = "mpart_" + std::to_string(local.tm_mday) + std::to_string(local.tm_mon)
        + std::to_string(local.tm_year + 1900);
    // No texts, one unrelated text, and texts that hold the prefix alone, inside a boundary line,
    // and followed by a long run of digits.
    const std::vector<std::string> textLists[] = {
        {},
        {"plain text"},
        {prefix, "--" + prefix + "1\r\n", prefix + "0123456789012345678901234567890"},
    };
    for (const std::vector<std::string> &texts : textLists) {
        std::string boundary;
        ASSERT_EQ(Email::generateUniqueBoundary(texts, boundary), 0);
        ASSERT_TRUE(boundary.starts_with("mpart_")) << boundary;
        EXPECT_TRUE(onlyDigits(boundary.substr(6))) << boundary;
        // The boundary must occur in none of the texts, not even as part of one.
        for (const std::string &text : texts)
            EXPECT_EQ(text.find(boundary), std::string::npos) << boundary << " in " << text;
    }
}

std::string decodedOf(MailPart &part)
{
    // A status other than 0 is recorded as a failure, and the view is returned as it stands.
    std::string_view content;
    EXPECT_EQ(part.getDecodedContent(content), 0);
    return std::string(content);
}

// What a caller reads of a part, field by field.
void expectSamePart(MailPart &back, MailPart &given)
{
    EXPECT_EQ(back.getContentType(), given.getContentType());
    EXPECT_EQ(back.getTransferEncoding(), given.getTransferEncoding());
    EXPECT_EQ(back.getContentDisposition(), given.getContentDisposition());
    EXPECT_EQ(back.getFileName(), given.getFileName());
    EXPECT_EQ(back.getPjName(), given.getPjName());
    EXPECT_EQ(back.getContentID(), given.getContentID());
    // Decoded bodies are compared rather than encoded ones, since a body written back from its
    // decoded form may be encoded differently.
    EXPECT_EQ(decodedOf(back), decodedOf(given));
    EXPECT_EQ(back.getCharset(), given.getCharset());
}

MailPart partOf(const std::string &text)
{
    MailPart part;
    // A text that does not parse fails the test, but the part is returned all the same.
    EXPECT_EQ(part.initFromMultiPartContent(text), 0);
    return part;
}

// The parts a body is built from: a UTF-8 text in quoted-printable, a PDF and an inline picture in Base64, and a
// text that heads an alternative group with its HTML form.
struct PartList {
    // The text holds "--mpart_", a soft line break, "=3D" and "_", so the generated boundary must
    // avoid it, and part decoding must keep the "_".
    MailPart text = partOf("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable"
                           "\r\n\r\nGlyc=C3=A9mie =3D 5_mmol/l, --mpart_ et =\r\nfin\r\n");
    MailPart pdf = partOf("Content-Type: application/pdf; name=\"cr.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
                          "Content-Disposition: attachment; filename=\"cr.pdf\"\r\n\r\nJVBERi0xLjQKJeLjz9M=\r\n");
    MailPart picture = partOf("Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                              "Content-Disposition: inline\r\nContent-ID: <logo@x.fr>\r\n\r\niVBORw0KGgo=\r\n");
    MailPart head = partOf("Content-Type: text/plain\r\n\r\nBonjour\r\n");
    PartList()
    {
        // head carries the HTML part as its alternative view, which the list is expected to write
        // as a nested group.
        head.addAlternativeView(partOf("Content-Type: text/html\r\n\r\n<p>Bonjour</p>\r\n"));
    }
};

TEST(LibraryCaller, AMultipartBodyReadsBackIntoItsParts)
{
    PartList given;
    // Read as a caller reads them, so that the bodies are written again from their decoded form.
    const std::vector<std::string> contents = {decodedOf(given.text), decodedOf(given.pdf),
                                               decodedOf(given.picture), decodedOf(given.head)};
    // "=3D" became "=", the soft break joined "et" and "fin", and "_" stayed.
    EXPECT_EQ(contents[0], "Glyc\xE9mie = 5_mmol/l, --mpart_ et fin\r\n");
    const std::vector<MailPart *> list = {&given.text, &given.pdf, &given.picture, &given.head};
    std::string body, header;
    // false asks for a mixed group.
    ASSERT_EQ(Email::getMultiPartFromPartList(list, false, body, header), 0);
    ASSERT_TRUE(header.starts_with("Content-Type: multipart/mixed;boundary=\"mpart_")) << header;
    // The boundary is what lies between the first and the last quote of the header.
    const std::string boundary = header.substr(header.find('"') + 1, header.rfind('"') - header.find('"') - 1);
    EXPECT_EQ(header, "Content-Type: multipart/mixed;boundary=\"" + boundary + "\"\r\n");
    EXPECT_TRUE(body.starts_with("--" + boundary + "\r\n"));
    // The body ends with the closing delimiter, with no line end after it.
    EXPECT_TRUE(body.ends_with("\r\n--" + boundary + "--"));

    Email back;
    // A header line, then the generated header, the blank line and the body.
    ASSERT_EQ(back.initFromEml("Subject: retour\r\n" + header + "\r\n" + body), 0);
    // The outer level first, then the nested alternative group: the order of the list.
    ASSERT_EQ(back.getNumberOfPart(), list.size());
    EXPECT_EQ(back.getNumberOfPj(), 2u);
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        MailPart *part = nullptr;
        ASSERT_EQ(back.getMailPartAt(i, part), 0);
        expectSamePart(*part, *list[i]);
        EXPECT_EQ(decodedOf(*part), contents[i]);
    }
    MailPart *group = nullptr;
    // The last part is the head of the alternative group, with the HTML as its one alternative
    // view.
    ASSERT_EQ(back.getLastPart(group), 0);
    ASSERT_EQ(group->getNumberOfAlternativeView(), 1u);
    expectSamePart(*group->getAlternativeViewAt(0), *given.head.getAlternativeViewAt(0));
    EXPECT_EQ(decodedOf(*group->getAlternativeViewAt(0)), "<p>Bonjour</p>\r\n");
}

TEST(LibraryCaller, AnAlternativeListReadsBackAsOneGroup)
{
    PartList given;
    MailPart *html = given.head.getAlternativeViewAt(0);
    const std::vector<MailPart *> list = {&given.head, html};
    std::string body, header;
    // true asks for an alternative group built from the list.
    ASSERT_EQ(Email::getMultiPartFromPartList(list, true, body, header), 0);
    ASSERT_TRUE(header.starts_with("Content-Type: multipart/alternative;boundary=\"mpart_")) << header;

    Email back;
    ASSERT_EQ(back.initFromEml(header + "\r\n" + body), 0);
    // The list's two entries read back as one part with one alternative view, not as two parts.
    ASSERT_EQ(back.getNumberOfPart(), 1u);
    MailPart *first = nullptr;
    ASSERT_EQ(back.getMailPartAt(0, first), 0);
    expectSamePart(*first, given.head);
    ASSERT_EQ(first->getNumberOfAlternativeView(), 1u);
    expectSamePart(*first->getAlternativeViewAt(0), *html);
}

} // namespace
