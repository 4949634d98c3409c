// The message parser, its parts and the charset converter as a program that links libzelkit.so sees them.
#include "parseurMime2/CharsetConverter.h"
#include "parseurMime2/email.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

using namespace zelkit::parser;

namespace {

const std::string kMessage = "From: =?iso-8859-1?Q?Dr_H=E9l=E8ne?= <h@x.fr>\r\n"
                             "Subject: =?utf-8?Q?R=C3=A9sultats?=\r\n"
                             "Date: Tue, 3 Mar 2009 14:05:06 +0100\r\n"
                             "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                             "--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
                             "Content-Transfer-Encoding: quoted-printable\r\n\r\nGlyc=C3=A9mie normale\r\n"
                             "--b\r\nContent-Type: application/pdf; name=\"cr.pdf\"\r\n"
                             "Content-Disposition: attachment; filename=\"cr.pdf\"\r\n"
                             "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n--b--\r\n";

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
    Email email(&mutex);
    ASSERT_EQ(email.initFromEml(kMessage), 0);
    EXPECT_EQ(email.getSubject(), "R\xE9sultats");
    EXPECT_EQ(email.getEmailFrom(), "Dr H\xE9l\xE8ne <h@x.fr>");
    ASSERT_EQ(email.getNumberOfPart(), 2u);
    EXPECT_EQ(email.getNumberOfPj(), 1u);
    MailPart *text = nullptr;
    ASSERT_EQ(email.getMailPartAt(0, text), 0);
    std::string_view decoded;
    ASSERT_EQ(text->getDecodedContent(decoded), 0);
    EXPECT_EQ(decoded, "Glyc\xE9mie normale");
    const std::unique_ptr<MailPart> attachment = email.getCopyMailPartAt(1);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->getFileName(), "cr.pdf");
    ASSERT_EQ(attachment->getDecodedContent(decoded), 0);
    EXPECT_EQ(decoded, "%PDF");
    EXPECT_GT(mutex.locks, 0); // the date was read under the caller's mutex
    EXPECT_EQ(mutex.locks, mutex.unlocks);

    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("zelkit-caller-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    email.setWorkFolder(folder.string() + "/");
    email.setNomBal("Entree");
    ASSERT_EQ(email.save(), 0);
    std::string record;
    ASSERT_EQ(email.getTocContent(record, 2), 0);
    Email back;
    ASSERT_EQ(back.initFromToc(record, "Entree", "", 2), 0);
    back.setWorkFolder(folder.string() + "/");
    EXPECT_EQ(back.getNumberOfPart(), 2u);
    EXPECT_EQ(back.getMailContent(), kMessage);
    std::filesystem::remove_all(folder);
}

TEST(LibraryCaller, ConvertsCharsets)
{
    CharsetConverter converter;
    ASSERT_EQ(converter.setOrigineCharset(CharsetConverterCharset::UTF8), 0);
    ASSERT_EQ(converter.setOrigine("H\xC3\xA9l\xC3\xA8ne \xE2\x82\xAC"), 0);
    ASSERT_EQ(converter.convert(), 0);
    std::size_t length = 0;
    ASSERT_EQ(converter.getConvertedLenght(length), 0);
    std::string copy(length + 1, 'x');
    ASSERT_EQ(converter.getConverted(copy.data()), 0);
    EXPECT_STREQ(copy.c_str(), "H\xE9l\xE8ne \xA1");

    // After init, as new: no origin to convert, and a text copied unchanged once it has one.
    ASSERT_EQ(converter.init(), 0);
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
TYPED_TEST_SUITE(LibraryCallerTextHelpers, Parsers);

TYPED_TEST(LibraryCallerTextHelpers, TrimCompareFindAndFree)
{
    for (const auto &[text, trimmed] : {std::pair<const char *, const char *>{" \t abc d\t ", "abc d"},
                                        {"", ""},
                                        {" \t ", ""},
                                        {"\r\nx\r\n", "\r\nx\r\n"}})
        EXPECT_EQ(TypeParam::myTrim(text), trimmed) << text;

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
        const auto sign = [](int value) { return (value > 0) - (value < 0); };
        EXPECT_EQ(sign(TypeParam::myStrncasecmp(c.a, c.b, c.n)), c.sign) << c.a << " " << c.b << " " << c.n;
        if (c.n == 100) {
            EXPECT_EQ(sign(TypeParam::myStrcasecmp(c.a, c.b)), c.sign) << c.a << " " << c.b;
        }
    }

    const char *header = "Content-Type: Multipart/Mixed; boundary=x";
    EXPECT_EQ(TypeParam::myStrcasestr(header, "multipart/mixed"), header + 14);
    EXPECT_EQ(TypeParam::myStrcasestr(header, "BOUNDARY="), header + 31);
    EXPECT_EQ(TypeParam::myStrcasestr(header, "alternative"), nullptr);
    EXPECT_EQ(TypeParam::myStrcasestr(header, ""), header);

    char *block = static_cast<char *>(std::malloc(8));
    TypeParam::myFree(block);
    EXPECT_EQ(block, nullptr);
    TypeParam::myFree(block); // a cleared reference frees nothing
    block = static_cast<char *>(std::malloc(8));
    TypeParam::disposePtr(block);
    EXPECT_EQ(block, nullptr);
}

TEST(LibraryCaller, TheConverterFreesABlock)
{
    char *block = static_cast<char *>(std::malloc(8));
    CharsetConverter::myFree(block);
    EXPECT_EQ(block, nullptr);
    CharsetConverter::myFree(block);
    EXPECT_EQ(block, nullptr);
}

TEST(LibraryCaller, ChecksumsAndTheDateAsText)
{
    EXPECT_EQ(Email::chksum_crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Email::chksum_crc32("", 0), 0u);
    EXPECT_EQ(Email::chksum_crc32(kMessage.data(), kMessage.size()),
              Email::chksum_crc32(kMessage.data(), kMessage.size()));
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
    EXPECT_STREQ(text, "Tue, 03 Mar 2009 13:05:06 +0000");
    EXPECT_EQ(email.getDateEmail(nullptr), kEmailNoBuffer);
    EXPECT_EQ(email.getDateEmail(), 1236085506);
}

} // namespace
