/*
 * Tests TypUtils helpers and the key-header functions: the CRC, 8-digit hex text, appending to and
 * extracting from buffers, substring search, and conversion from big-endian to host order. It also
 * covers a key header read from bytes and written back, and the rules for key names and key file
 * names. Each test checks one helper on fixed inputs with expected values worked out by hand.
 */
#include "key_folder.h"
#include "typutils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using zelkit::TypKeyHeader;
using zelkit::TypUtils;

TEST(TypUtilsCrc, CheckValueAndEmptyInput)
{
    const std::string check = "123456789";
    // 0xCBF43926 is the well-known CRC-32 check value of these nine digits; empty input gives 0.
    EXPECT_EQ(TypUtils::Get_CRC(check.data(), check.size()), 0xCBF43926u);
    EXPECT_EQ(TypUtils::Get_CRC(nullptr, 0), 0u);
}

TEST(TypUtilsHexa, PushWritesEightUpperCaseDigitsAndPopReadsThemBack)
{
    // 17 bytes hold two 8-digit values plus the final NUL left by zero-initialisation.
    char text[17] = {};
    char *cursor = text;
    // Each push writes 8 upper-case digits at the cursor and moves the cursor on by 8.
    TypUtils::PushzellongHexaAtAddress(0x2A, cursor);
    TypUtils::PushzellongHexaAtAddress(0xDEADBEEF, cursor);
    EXPECT_EQ(cursor, text + 16);
    EXPECT_STREQ(text, "0000002ADEADBEEF");

    const char *reader = text;
    EXPECT_EQ(TypUtils::PopHexaFromAddress(reader), 42u);
    EXPECT_EQ(TypUtils::PopHexaFromAddress(reader), 0xDEADBEEFu);
    EXPECT_EQ(reader, text + 16);
}

TEST(TypUtilsHexa, LowerCaseDigitsDoNotReadAsHexadecimal)
{
    const char *cursor = "0000002a";
    // The test only requires that lower-case digits do not read as 42, not any particular value.
    EXPECT_NE(TypUtils::PopHexaFromAddress(cursor), 42u);
}

TEST(TypUtilsBuffers, AppendMeasuresWithoutCopyAndCopiesWithIt)
{
    char buffer[8];
    std::memset(buffer, '.', sizeof buffer);
    std::size_t length = 0;
    // With false, only length advances. With true, the bytes are copied at buffer plus length, so
    // "xyz" lands at offset 3, after the three bytes that were measured but not written.
    TypUtils::MyAppendToPtr("abc", 3, buffer, length, false);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(buffer, 8), "........");

    TypUtils::MyAppendToPtr("xyz", 3, buffer, length, true);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(buffer, 8), "...xyz..");
}

TEST(TypUtilsBuffers, ExtractMovesOnlyBytesThatLieInsideTheData)
{
    const std::string data = "ABCDEF";
    char target[4] = {};
    std::size_t position = 2;
    // From position 2, four bytes fit (CDEF) and the position moves to 6.
    TypUtils::MyExtractFromPtr(data, target, 4, position);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(std::string(target, 4), "CDEF");

    // At the end of the data, a request for one byte moves nothing, and a position already past
    // the end stays where it is.
    TypUtils::MyExtractFromPtr(data, target, 1, position);
    EXPECT_EQ(position, 6u);
    position = 7;
    TypUtils::MyExtractFromPtr(data, target, 0, position);
    EXPECT_EQ(position, 7u);

    position = 0;
    // With a null target the position still advances by the requested count, here from 0 to 5.
    TypUtils::MyExtractFromPtr(data, nullptr, 5, position);
    EXPECT_EQ(position, 5u);
}

TEST(TypUtilsBuffers, NewBuffersAreBlank)
{
    // MyNewPtr returns a string of n spaces.
    EXPECT_EQ(TypUtils::MyNewPtr(5), "     ");
    EXPECT_EQ(TypUtils::MyNewPtr(0), "");
}

// Results are 0-based offsets of the first match and of the start of the last match, or -1 when
// there is none. The search stays inside the view, so a match that would end past offset 3 is not
// found.
TEST(TypUtilsSearch, FirstAndLastOccurrence)
{
    const std::string data = "ab#X#cd#X#";
    EXPECT_EQ(TypUtils::FindSubString(data, "#X#"), 2);
    EXPECT_EQ(TypUtils::FindSubStringFromEnd(data, "#X#"), 7);
    EXPECT_EQ(TypUtils::FindSubString(data, "#Y#"), -1);
    EXPECT_EQ(TypUtils::FindSubStringFromEnd(data, "#Y#"), -1);
    EXPECT_EQ(TypUtils::FindSubString(std::string_view(data).substr(0, 4), "#X#"), -1);
}

// Big-endian bytes are copied into host memory, and each swap must give the big-endian value on
// any host. Where the host is big-endian, the swap must therefore change nothing.
TEST(TypUtilsByteOrder, BigEndianBytesReadInHostOrder)
{
    const unsigned char one[4] = {0, 0, 0, 1};
    int32_t version;
    std::memcpy(&version, one, 4);
    TypUtils::swapzellong(version);
    EXPECT_EQ(version, 1);

    const unsigned char high[4] = {0xCB, 0xF4, 0x39, 0x26};
    uint32_t crc;
    std::memcpy(&crc, high, 4);
    TypUtils::swapUnsignedzellong(crc);
    EXPECT_EQ(crc, 0xCBF43926u);

    const unsigned char pair[2] = {0x01, 0x02};
    int16_t word;
    std::memcpy(&word, pair, 2);
    TypUtils::swapshort(word);
    EXPECT_EQ(word, 0x0102);
}

// A header built by the test helpers is read raw, converted to host order and checked field by
// field. Converting again and storing must give back the original bytes, so the conversion is its
// own inverse.
TEST(TypUtilsByteOrder, KeyHeaderRoundTrip)
{
    zeltest::KeySpec keySpec;
    keySpec.name = "alice";
    keySpec.year = 2013;
    keySpec.lenkey = 5000;
    keySpec.offset = 4321;
    keySpec.nummessage = 57;
    const std::string stream = zeltest::keyStreamFor(keySpec);
    zeltest::KeyHeaderFields fields = zeltest::headerFor(keySpec, stream);
    // A nonzero reserve byte shows that the 120-byte reserve is carried through and not cleared.
    fields.reserve[0] = '\x7F';
    const std::string bytes = zeltest::encodeKeyHeader(fields);

    TypKeyHeader header = zelkit::rawKeyHeader(bytes.data());
    TypUtils::ConvertHeaderForLocalOS(header);
    EXPECT_EQ(header.KeyVersion, 1);
    EXPECT_EQ(header.Year, 2013);
    EXPECT_EQ(header.lenid, fields.lenid);
    EXPECT_EQ(std::string(header.ID, 32), fields.id);
    EXPECT_EQ(header.lenname, 5);
    EXPECT_EQ(std::string(header.Name, 40), fields.name);
    EXPECT_EQ(header.lenkey, 5000);
    EXPECT_EQ(header.offset, 4321);
    EXPECT_EQ(header.nummessage, 57);
    EXPECT_EQ(header.crc, fields.crc);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(header.Reserve), 120), fields.reserve);

    TypUtils::ConvertHeaderForLocalOS(header);
    std::string back(zelkit::kKeyHeaderSize, '\0');
    zelkit::storeRawKeyHeader(header, back.data());
    EXPECT_EQ(back, bytes);
}

TEST(TypUtilsKeyNames, NameFieldStopsAtNulAndAtTheField)
{
    TypKeyHeader header{};
    std::memcpy(header.Name, "Master\0xx", 9);
    // keyNameField takes at most the given count and stops at the first NUL. Even when asked for
    // 63 bytes, it never reads past the 40-byte Name field.
    EXPECT_EQ(zelkit::keyNameField(header, 7), "Master");
    EXPECT_EQ(zelkit::keyNameField(header, 3), "Mas");
    std::memset(header.Name, 'n', sizeof header.Name);
    header.lenkey = 0x41414141; // the field after Name never shows through
    EXPECT_EQ(zelkit::keyNameField(header, 63), std::string(40, 'n'));
}

TEST(TypUtilsKeyNames, HeaderNameNeedsVersionOneAndALenname)
{
    TypKeyHeader header{};
    header.KeyVersion = 1;
    header.lenname = 6;
    std::memcpy(header.Name, "Master", 6);
    // A name is returned for KeyVersion 1 with a valid lenname. A negative lenname or version 2
    // gives the empty string.
    EXPECT_EQ(TypUtils::GetKeyNameFromKeyHeader(header), "Master");
    header.lenname = -1;
    EXPECT_EQ(TypUtils::GetKeyNameFromKeyHeader(header), "");
    header.lenname = 6;
    header.KeyVersion = 2;
    EXPECT_EQ(TypUtils::GetKeyNameFromKeyHeader(header), "");
}

TEST(TypUtilsKeyNames, OnlyPlainNamesMayNameAKeyFile)
{
    // The accepted names hold only letters, digits, dot, hyphen and underscore, in 1 to 40 bytes;
    // a name of dots alone passes. Names that are empty, contain a slash, a blank, a control byte,
    // a non-ASCII byte or a NUL, or have 41 bytes are refused.
    for (const char *name : {"Master", "dr.jean-paul_2", "A", "..."})
        EXPECT_TRUE(zelkit::isPlainKeyName(name)) << name;
    EXPECT_TRUE(zelkit::isPlainKeyName(std::string(40, 'k')));
    for (const char *name : {"", "../etc/passwd", "a/b", "/abs", "two words", "tab\tname", "é"})
        EXPECT_FALSE(zelkit::isPlainKeyName(name)) << name;
    EXPECT_FALSE(zelkit::isPlainKeyName(std::string(41, 'k')));
    EXPECT_FALSE(zelkit::isPlainKeyName(std::string("a\0b", 3)));
}

TEST(TypUtilsKeyNames, FileNameCarriesTheYearText)
{
    // yearText is the year minus 1900 in decimal, so 2012 gives 112 and 1999 gives 99; keyFileName
    // joins the name and that text with a dot.
    EXPECT_EQ(zelkit::yearText(2012), "112");
    EXPECT_EQ(zelkit::keyFileName("Master", 2012), "Master.112");
    EXPECT_EQ(zelkit::keyFileName("x", 1999), "x.99");
    // The most negative int has no positive counterpart, so negating it first would overflow; its
    // text must still come out whole.
    EXPECT_EQ(TypUtils::MyNumToString(-2147483647 - 1), "-2147483648");
}
