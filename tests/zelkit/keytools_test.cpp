/*
 * Tests the key tools' C entry points on key files built by zeltest::KeyFolder: the CRC check by
 * path, the CRC repair by user and year, and the infoclefs report on standard output. Expected
 * CRCs come from zlib over KeyFolder's stream, printed as signed 32-bit numbers as the report
 * does. Each repair case rereads the file to prove that a refused repair writes nothing.
 */
#include "fixed_clock.h"
#include "key_folder.h"
#include "keytools.h"
#include "zelkit_api.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <filesystem>
#include <string>

using zeltest::KeyDefect;
using zeltest::KeyFolder;
using zeltest::KeySpec;
using zeltest::readFile;

namespace {

// The CRC-32 of a key file's stream, from zlib rather than the library, as the report prints it.
std::string printedCrc(const KeyFolder &keys, const std::string &name, int32_t year)
{
    const std::string stream = keys.stream(name, year);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(stream.data()),
                            static_cast<uInt>(stream.size()));
    // The cast makes a CRC at or above 0x80000000 print as a negative number, matching the report.
    return std::to_string(static_cast<int32_t>(crc));
}

std::string report(const std::string &path, bool verbose, int &status)
{
    // Everything infoclefs prints between capture and GetCapturedStdout becomes the returned text;
    // its status is passed out separately.
    testing::internal::CaptureStdout();
    status = infoclefs(path.c_str(), verbose ? 1 : 0);
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(KeyTools, CrcCheckOfAKeyFileByPath)
{
    KeyFolder keys;
    struct Case { const char *name; KeyDefect defect; int status; };
    // Unlike VerifyCRC, the check by path compares the two values, so a wrong stored CRC gives
    // -3000.
    const Case cases[] = {
        {"sain", KeyDefect::None, 0},
        {"vide", KeyDefect::ZeroLength, 0},
        {"crc", KeyDefect::WrongCrc, -3000},
        {"court", KeyDefect::ShortHeader, -7},
        {"ancien", KeyDefect::WrongYear, -2009},
        {"long", KeyDefect::ExtraByte, -2000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VerificationCRCClefs(keys.add({.name = c.name}, c.defect).c_str()), c.status) << c.name;
    EXPECT_EQ(VerificationCRCClefs(keys.keyPath("absent", 2012).c_str()), -43);
    // A folder, a missing file and a null path all give -43.
    EXPECT_EQ(VerificationCRCClefs((keys.folder() + "Clefs").c_str()), -43);
    EXPECT_EQ(VerificationCRCClefs(nullptr), -43);
}

TEST(KeyTools, StoredCrcIsMendedOnlyForAKeyThatPassesTheCheck)
{
    KeyFolder keys;
    const auto path = keys.add({.name = "cabinet", .year = 2012}, KeyDefect::WrongCrc);
    const std::string before = readFile(path);
    ASSERT_EQ(VerificationCRCClefs(path.c_str()), -3000);

    // Year 0 with a 2012 clock selects the 2012 key, which now passes the check.
    EXPECT_EQ(zelkit::SetCRC32("cabinet", keys.folder(), 0, zeltest::clockAt(2012)), 0);
    EXPECT_EQ(VerificationCRCClefs(path.c_str()), 0);
    // Only the crc field (bytes 100 to 103) changed.
    const std::string after = readFile(path);
    EXPECT_EQ(after.substr(0, 100), before.substr(0, 100));
    EXPECT_EQ(after.substr(104), before.substr(104));
    EXPECT_EQ(std::to_string(static_cast<int32_t>(keys.header("cabinet", 2012).crc)),
              printedCrc(keys, "cabinet", 2012));

    const auto damaged = keys.add({.name = "cabinet", .year = 2013}, KeyDefect::ExtraByte);
    const std::string damagedBefore = readFile(damaged);
    struct Case { const char *what; const char *user; int32_t year; int status; };
    const Case cases[] = {
        {"key of the wrong length", "cabinet", 2013, -2000},
        {"no key of that year", "cabinet", 2014, -1},
        {"name through the folder above", "../Clefs/cabinet", 2013, -1},
        {"no name", nullptr, 2013, -1},
    };
    // Each refused repair, whether for a bad length, a missing year, a name escaping the folder or
    // no name, must leave the damaged 2013 key byte for byte as it was.
    for (const auto &c : cases) {
        EXPECT_EQ(SetCRC32(c.user, keys.folder().c_str(), c.year), c.status) << c.what;
        EXPECT_EQ(readFile(damaged), damagedBefore) << c.what;
    }
}

TEST(KeyTools, ReportShowsTheCheckAndEveryHeaderField)
{
    KeyFolder keys;
    const auto path = keys.add({.name = "Master", .year = 2012, .lenkey = 4096, .offset = 17, .nummessage = 56});
    int status = 1;
    const std::string crc = printedCrc(keys, "Master", 2012);
    // The two numbers after the path are the stored and the computed CRC, equal for a healthy key.
    EXPECT_EQ(report(path, false, status), "Clef : " + path.string() + "\n"
                                           "Verif CRC32 " + path.string() + " " + crc + " " + crc + "\n"
                                           "Diag Verif CRC32 = OK\n"
                                           "Key Header : \n"
                                           "  KeyVersion : 1\n"
                                           "  Year       : 2012\n"
                                           "  len id     : 16\n"
                                           "  ID         : '0123456789ABCDEF'\n"
                                           "  lenname    : '6'\n"
                                           "  Name       : 'Master'\n"
                                           "  lenkey     : '4096'\n"
                                           "  offset     : '17'\n"
                                           "  nummessage : '56'\n"
                                           "  crc        : '" + crc + "'\n");
    EXPECT_EQ(status, 0);
}

TEST(KeyTools, VerboseReportShowsTheReservedWordsAsTheyLieInMemory)
{
    // A header that a hostile or broken installer could write: length fields beyond their text fields, words in
    // the reserve.
    zeltest::KeyHeaderFields fields = zeltest::headerFor({.name = std::string(40, 'N'), .lenkey = 0}, "");
    // A negative lenid prints an empty ID, and a lenname of 99 still prints only the 40 name
    // bytes.
    fields.lenid = -3;
    fields.lenname = 99;
    fields.reserve = std::string(120, '\0');
    fields.reserve[3] = '\x2A';
    fields.reserve.replace(116, 4, "\xFF\xFF\xFF\xFF");
    KeyFolder keys;
    const auto path = keys.keyPath("bizarre", 2012);
    zeltest::writeFile(path, zeltest::encodeKeyHeader(fields));

    // The reserve is never byte-swapped: its first word shows as the host reads the bytes 00 00 00 2A.
    const std::string first = std::endian::native == std::endian::little ? "0x2a000000" : "0x0000002a";
    const std::string zeros = " 00000000 00000000 00000000 00000000 00000000";
    int status = 1;
    const std::string text = report(path, true, status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("  len id     : -3\n  ID         : ''\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  lenname    : '99'\n  Name       : '" + std::string(40, 'N') + "'\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.find("Reserve :")), "Reserve :\n"
                                                    " " + first + zeros + " 00000000 00000000 00000000 00000000\n" +
                                                    zeros + zeros + "\n" +
                                                    zeros + " 00000000 00000000 00000000 00000000 0xffffffff\n");
}

TEST(KeyTools, ReportOfAMissingShortOrDamagedFile)
{
    KeyFolder keys;
    const auto missing = keys.keyPath("absent", 2012);
    const auto shortFile = keys.add({.name = "court"}, KeyDefect::ShortHeader);
    const auto wrongCrc = keys.add({.name = "faux"}, KeyDefect::WrongCrc);

    int status = 1;
    // A missing file prints only its path line and returns -100.
    EXPECT_EQ(report(missing, false, status), "Clef : " + missing.string() + "\n");
    EXPECT_EQ(status, -100);
    // A short file's check error -7 is printed while the status is -6.
    EXPECT_EQ(report(shortFile, false, status), "Clef : " + shortFile.string() + "\nVerif CRC32 error = -7\n");
    EXPECT_EQ(status, -6);
    const std::string text = report(wrongCrc, false, status);
    // A CRC mismatch is only diagnosed in the text ("NIET"); the report itself still returns 0.
    EXPECT_EQ(status, 0);
    EXPECT_NE(text.find("\nDiag Verif CRC32 = NIET !\nKey Header : \n"), std::string::npos) << text;
}
