/*
 * Tests the Unix file handle, the clock-driven utilities and the key-file CRC check against real
 * files in temporary folders. TypFileRefUnix handles are opened, read, written and closed
 * directly, then handed to TypUtilsUnix, whose key checks must leave them closed and the file
 * bytes as found. Each key file is built by zeltest::KeyFolder with one chosen defect, and each
 * expected CRC is recomputed with zlib over KeyFolder's stream, so the library's value is never
 * trusted against itself. Years and timestamps come from a fixed clock built by clockAt, so
 * results do not depend on when the tests run.
 */
#include "cryptounix.h"
#include "fixed_clock.h"
#include "key_folder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

using zelkit::TypFileRef;
using zelkit::TypFileRefUnix;
using zelkit::TypUtilsUnix;
using zeltest::KeyDefect;
using zeltest::KeySpec;
using zeltest::clockAt;

namespace {

// Turns a possibly empty handle into a comparable string, so table rows with no expected file can
// use the same EXPECT_EQ as rows with a path.
std::string pathOf(const std::unique_ptr<TypFileRef> &file)
{
    // The reference form of dynamic_cast throws std::bad_cast for any other TypFileRef subclass,
    // so a wrong handle type fails the test loudly instead of yielding a path.
    return file ? dynamic_cast<const TypFileRefUnix &>(*file).path() : std::string("(none)");
}

} // namespace

TEST(TypFileRefUnix, OpensReadsWritesAndReportsItsState)
{
    zeltest::TempDir dir;
    TypFileRefUnix file((dir.path() / "f.bin").string());
    // The file does not exist yet, so Exists and a ReadWrite open both report -1, and IsOpend
    // reports -2 for a closed handle.
    EXPECT_EQ(file.Exists(), -1);
    EXPECT_EQ(file.OpenDF(TypFileRef::ReadWrite), -1);
    EXPECT_EQ(file.IsOpend(), -2);

    ASSERT_EQ(file.OpenDF(TypFileRef::Create), 0);
    EXPECT_EQ(file.IsOpend(), 0);
    EXPECT_EQ(file.Write("hello world", 11), 0);
    int64_t length = 0;
    EXPECT_EQ(file.GetLength(length), 0);
    EXPECT_EQ(length, 11);
    EXPECT_EQ(file.SetFilePos(6), 0);
    char word[5];
    EXPECT_EQ(file.Read(word, 5), 0);
    EXPECT_EQ(std::string(word, 5), "world");
    EXPECT_EQ(file.SetFilePos(8), 0);
    // From position 8 only "rld" (3 bytes) remain, so a 5-byte read cannot be filled and must fail
    // as a whole.
    EXPECT_EQ(file.Read(word, 5), -1) << "a short read fails";
    EXPECT_EQ(file.SetFilePos(-1), -1);
    EXPECT_EQ(file.CloseDF(), 0);
    EXPECT_EQ(file.IsOpend(), -2);
    EXPECT_EQ(file.Read(word, 1), -1);
    EXPECT_EQ(file.Exists(), 0);

    ASSERT_EQ(file.OpenDF(TypFileRef::ReadOnly), 0);
    // The second open returns 0 yet keeps the ReadOnly handle, which is why the write below fails
    // and the content survives.
    EXPECT_EQ(file.OpenDF(TypFileRef::Create), 0) << "an open file is not reopened (and so not emptied)";
    EXPECT_EQ(file.Write("x", 1), -1);
    EXPECT_EQ(file.CloseDF(), 0);
    EXPECT_EQ(zeltest::readFile(file.path()), "hello world");

    ASSERT_EQ(file.OpenDF(TypFileRef::Create), 0);
    EXPECT_EQ(file.CloseDF(), 0);
    EXPECT_EQ(zeltest::readFile(file.path()), "") << "create empties an existing file";
}

TEST(TypFileRefUnix, DeleteRemovesAWritableFileAndIgnoresAMissingOne)
{
    zeltest::TempDir dir;
    const auto path = dir.path() / "gone.txt";
    zeltest::writeFile(path, "x");
    TypFileRefUnix file(path.string());
    EXPECT_EQ(file.Delete(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(file.Delete(), 0);
}

TEST(TypUtilsUnix, YearTextAndTimeStampFollowTheClock)
{
    // The text follows the clock's year, e.g. 2012 gives "112"; the four rows pin the exact output
    // on either side of 1990.
    EXPECT_EQ(TypUtilsUnix(clockAt(2012)).GetYearAsText(), "112");
    EXPECT_EQ(TypUtilsUnix(clockAt(2024)).GetYearAsText(), "124");
    EXPECT_EQ(TypUtilsUnix(clockAt(1989)).GetYearAsText(), "189");
    EXPECT_EQ(TypUtilsUnix(clockAt(1990)).GetYearAsText(), "90");
    EXPECT_EQ(TypUtilsUnix(clockAt(2012, 3, 4, 5, 6, 7)).GetTimeStamp(), "2012-03-04 05:06:07");
    EXPECT_EQ(TypUtilsUnix(clockAt(2013, 12, 31, 23, 59, 58)).GetTimeStamp(), "2013-12-31 23:59:58");
}

TEST(TypUtilsUnix, HexadecimaliseWritesHighNibbleFirst)
{
    // Each byte becomes two uppercase hex digits, high nibble first, e.g. 0x9F gives "9F" and 0x0a
    // gives "0A"; the explicit length keeps the leading NUL byte in the input.
    EXPECT_EQ(TypUtilsUnix::Hexadecimalise(std::string("\x00\x9F\xFF\x0a", 4)), "009FFF0A");
    EXPECT_EQ(TypUtilsUnix::Hexadecimalise(""), "");
}

TEST(TypUtilsUnix, KeyFilesLieInClefsUnderTheKeyFolder)
{
    TypUtilsUnix utils;
    utils.SetKeyFolderPath("/keys/");
    EXPECT_EQ(pathOf(utils.GetFileRefForKeyName("Master.112")), "/keys/Clefs/Master.112");
    // An empty key folder still yields the "Clefs/" subfolder, as a relative path.
    EXPECT_EQ(zelkit::keyFilePath("", "u.113"), "Clefs/u.113");
}

TEST(TypUtilsUnix, KeyFileOfAHeaderOnlyForPlainNames)
{
    TypUtilsUnix utils;
    utils.SetKeyFolderPath("/keys/");
    struct Case {
        const char *label;
        std::string name; // written into the Name field
        int32_t lenname;
        int32_t version;
        const char *path; // nullptr: no key file
    };
    // Every row sets Year 2012, so a valid name maps to a ".112" file; a NUL counted by lenname is
    // dropped, a short lenname cuts the name ("ali"), and names with slashes, blanks, dots upward,
    // a bad length or another version yield no handle.
    const Case cases[] = {
        {"plain", "alice", 5, 1, "/keys/Clefs/alice.112"},
        {"lenname counts a NUL", std::string("Master\0", 7), 7, 1, "/keys/Clefs/Master.112"},
        {"lenname shorter than the text", "alice", 3, 1, "/keys/Clefs/ali.112"},
        {"other version", "alice", 5, 2, nullptr},
        {"empty name", "", 0, 1, nullptr},
        {"negative lenname", "alice", -1, 1, nullptr},
        {"lenname past the field", std::string(40, 'a'), 41, 1, nullptr},
        {"lenname 64", std::string(40, 'a'), 64, 1, nullptr},
        {"parent folder", "../../etc/passwd", 16, 1, nullptr},
        {"absolute path", "/etc/passwd", 11, 1, nullptr},
        {"blank", "a b", 3, 1, nullptr},
    };
    for (const Case &c : cases) {
        zelkit::TypKeyHeader header{};
        header.KeyVersion = c.version;
        header.Year = 2012;
        header.lenname = c.lenname;
        // The value-initialised header keeps every byte past the copied name at zero.
        std::memcpy(header.Name, c.name.data(), c.name.size());
        EXPECT_EQ(pathOf(utils.GetKeyFileRef(header)), c.path ? c.path : "(none)") << c.label;
    }
}

TEST(KeyFileCheck, EveryDefectGivesItsCode)
{
    struct Case {
        const char *label;
        KeyDefect defect;
        int32_t lenkey;
        int code;
    };
    // The bare-header and wrong-CRC rows still return 0, since VerifyCRC only reports the two
    // values and leaves the comparison to the caller.
    const Case cases[] = {
        {"well formed", KeyDefect::None, 3000, 0},
        {"bare header", KeyDefect::ZeroLength, 3000, 0},
        {"wrong crc", KeyDefect::WrongCrc, 3000, 0},
        {"223 bytes", KeyDefect::ShortHeader, 3000, -7},
        {"year 2009", KeyDefect::WrongYear, 3000, -2009},
        {"year 2009 and no stream", KeyDefect::WrongYear, 0, -2009},
        {"one extra byte", KeyDefect::ExtraByte, 3000, -2000},
        {"version 2 is not checked", KeyDefect::BadVersion, 3000, 0},
    };
    for (const Case &c : cases) {
        zeltest::KeyFolder keys;
        KeySpec keySpec;
        keySpec.lenkey = c.lenkey;
        keys.add(keySpec, c.defect);
        const std::string before = zeltest::readFile(keys.keyPath("Master", 2012));

        TypFileRefUnix file(keys.keyPath("Master", 2012).string());
        uint32_t stored = 1, computed = 1;
        // Both outputs start at 1 so a failing call is seen to zero them rather than leave them
        // untouched.
        EXPECT_EQ(TypUtilsUnix().VerifyCRC(file, stored, computed), c.code) << c.label;
        // Whatever the outcome, VerifyCRC must close the handle and must not alter the file.
        EXPECT_EQ(file.IsOpend(), -2) << c.label;
        EXPECT_EQ(zeltest::readFile(keys.keyPath("Master", 2012)), before) << c.label;
        if (c.code != 0) {
            EXPECT_EQ(stored, 0u) << c.label;
            EXPECT_EQ(computed, 0u) << c.label;
            continue;
        }
        const std::string stream = keys.stream("Master", 2012);
        // The expected value is zlib's CRC-32 of the key stream, seeded with crc32(0, Z_NULL, 0).
        const uint32_t expected = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(stream.data()), stream.size()));
        EXPECT_EQ(computed, expected) << c.label;
        // The WrongCrc defect stores the true CRC with its lowest bit flipped.
        EXPECT_EQ(stored, c.defect == KeyDefect::WrongCrc ? expected ^ 1 : expected) << c.label;
    }
}

TEST(KeyFileCheck, MissingFileCannotBeOpened)
{
    zeltest::KeyFolder keys;
    TypFileRefUnix file(keys.keyPath("Master", 2012).string());
    uint32_t stored = 1, computed = 1;
    EXPECT_EQ(TypUtilsUnix().VerifyCRC(file, stored, computed), -1);
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(computed, 0u);
}

TEST(KeyFileCheck, SetCrcWritesOnlyTheCrcField)
{
    zeltest::KeyFolder keys;
    KeySpec keySpec;
    keySpec.name = "bob";
    keys.add(keySpec, KeyDefect::WrongCrc);
    const std::string before = zeltest::readFile(keys.keyPath("bob", 2012));

    TypUtilsUnix utils;
    TypFileRefUnix file(keys.keyPath("bob", 2012).string());
    uint32_t stored = 0, computed = 0;
    ASSERT_EQ(utils.VerifyCRC(file, stored, computed), 0);
    ASSERT_NE(stored, computed);
    EXPECT_EQ(utils.SetCRC(file, computed), 0);
    EXPECT_EQ(file.IsOpend(), -2);

    std::string after = zeltest::readFile(keys.keyPath("bob", 2012));
    EXPECT_EQ(zeltest::decodeKeyHeader(after).crc, computed);
    // Bytes 100 to 103 hold the crc field; copying the old ones back must restore the file
    // exactly, proving no other byte moved.
    after.replace(100, 4, before, 100, 4);
    EXPECT_EQ(after, before);
}

TEST(KeyFileCheck, SetCrcRefusesAFileShorterThanAHeader)
{
    zeltest::KeyFolder keys;
    keys.add(KeySpec{}, KeyDefect::ShortHeader);
    const std::string before = zeltest::readFile(keys.keyPath("Master", 2012));
    TypFileRefUnix file(keys.keyPath("Master", 2012).string());
    // A file too short to hold a header is refused with -6 and left untouched; a missing file
    // gives -1.
    EXPECT_EQ(TypUtilsUnix().SetCRC(file, 0x12345678), -6);
    EXPECT_EQ(zeltest::readFile(keys.keyPath("Master", 2012)), before);
    TypFileRefUnix missing(keys.keyPath("nobody", 2012).string());
    EXPECT_EQ(TypUtilsUnix().SetCRC(missing, 0x12345678), -1);
}

TEST(KeyFileCheck, GetCrc32FindsTheKeyOfTheYear)
{
    zeltest::KeyFolder keys;
    KeySpec keySpec;
    keySpec.name = "carol";
    keySpec.year = 2012;
    keys.add(keySpec);
    keySpec.year = 2013;
    keys.add(keySpec, KeyDefect::ExtraByte);

    const TypUtilsUnix in2012(clockAt(2012));
    uint32_t stored = 0, computed = 0;
    EXPECT_EQ(in2012.GetCRC32("carol", keys.folder(), 2012, stored, computed), 0);
    EXPECT_EQ(stored, keys.header("carol", 2012).crc);
    EXPECT_EQ(computed, stored);
    stored = computed = 0;
    // Year 0 means the clock's year, so this finds the 2012 key like the explicit year above.
    EXPECT_EQ(in2012.GetCRC32("carol", keys.folder(), 0, stored, computed), 0);
    EXPECT_EQ(stored, keys.header("carol", 2012).crc);
    EXPECT_EQ(in2012.GetCRC32("carol", keys.folder(), 2013, stored, computed), -2000);
    // With a 2013 clock, year 0 selects the 2013 key, whose extra byte gives -2000.
    EXPECT_EQ(TypUtilsUnix(clockAt(2013)).GetCRC32("carol", keys.folder(), 0, stored, computed), -2000);

    // A name that climbs out of the key folder is rejected like an absent one, and both outputs
    // are zeroed.
    for (const char *absent : {"dave", "../Clefs/carol"}) {
        stored = computed = 1;
        EXPECT_EQ(in2012.GetCRC32(absent, keys.folder(), 2012, stored, computed), -1) << absent;
        EXPECT_EQ(stored, 0u);
        EXPECT_EQ(computed, 0u);
    }
}
