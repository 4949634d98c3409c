/*
 * Unit tests of the charset converter, which turns UTF-8 or ISO-8859-2 text into single-byte
 * Latin-1. The static convertText path is checked over every code point below U+10000 and a sample
 * above it, over malformed UTF-8, and over the converter's own ISO-8859-2 table. The object path
 * is checked for its call order: origin charset, origin text, convert, then length and copy. It is
 * also checked for the state left after destroy.
 */
#include "parseurMime2/CharsetConverter.h"

#include <gtest/gtest.h>

#include <string>

using namespace zelkit::parser;

namespace {

std::string convert(CharsetConverterCharset::listeCharset charset, const std::string &text)
{
    // Seeded with text, so any leftover "previous" in an expected output shows that the result was
    // appended rather than assigned.
    std::string converted = "previous";
    EXPECT_EQ(CharsetConverter::convertText(charset, text, converted), 0);
    return converted;
}

// Encodes a code point into 1 to 4 UTF-8 bytes with no check for surrogates. The test feeds
// surrogates in too, as 3-byte forms. For example, U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 =
// 0xA9.
std::string utf8(char32_t cp)
{
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace

TEST(CharsetConverter, EveryUtf8CharacterGivesItsLatin1ByteOrA1)
{
    // Starts at 1 because a NUL ends the conversion. It steps by 1 up to U+FFFF, then by 97,
    // sampling the supplementary planes instead of walking all million.
    for (char32_t cp = 1; cp < 0x110000; cp += (cp < 0x10000 ? 1 : 97)) {
        // Only ASCII and U+00A0..U+00FF have a Latin-1 byte. U+0080..U+009F and everything above
        // U+00FF become 0xA1.
        const unsigned char expected = cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) ? static_cast<unsigned char>(cp) : 0xA1;
        // The angle brackets check that the bytes around the character come through untouched. The
        // failure message prints the code point in hex.
        ASSERT_EQ(convert(CharsetConverterCharset::UTF8, "<" + utf8(cp) + ">"),
                  std::string("<") + static_cast<char>(expected) + ">")
            << std::hex << static_cast<uint32_t>(cp);
    }
}

TEST(CharsetConverter, MalformedUtf8GivesA1AndNeverFails)
{
    const struct {
        std::string in, out;
    } cases[] = {
        { "Caf\xC3\xA9", "Caf\xE9" },
        { "\xE2\x82\xAC", "\xA1" },             // euro sign
        { "\xC3" "A", "\xA1" "A" },             // lead byte without continuation: the next byte is read normally
        { "x\xC3", "x\xA1" },                   // lone lead byte at the end
        { "\x80" "a\xBF", "\x80" "a\xBF" },     // stray continuation bytes are copied
        { "\xC2\xA0", "\xA0" },
        { "\xC3\xA9\xA9\xA9\xA9", "\xA1\xA9" }, // three continuations counted, the fourth is stray
        { "\xC3\xA9\xA9", "\xA1" },              // more continuations than announced
        { "\xC1\xBF", "\xA1" },                  // overlong form of an ASCII letter
        { "\xF0\x9F\x98\x80!", "\xA1!" },
        { "", "" },
    };
    // Inputs are split into adjacent literals where a hex escape is followed by a hex digit, since
    // "\xC3A" would otherwise read as one escape.
    for (const auto &c : cases)
        EXPECT_EQ(convert(CharsetConverterCharset::UTF8, c.in), c.out) << c.in;
}

TEST(CharsetConverter, Iso8859_2FollowsTheConvertersOwnTable)
{
    // A mixed sample: 0xA3 becomes 'L', 0xF3 stays, 'd' stays, and 0xBC becomes 'z'.
    EXPECT_EQ(convert(CharsetConverterCharset::ISO8859_2, "\xA3\xF3" "d\xBC"), "L\xF3" "dz");
    const struct {
        std::string bytes;
        char each; // 0: every byte kept
    } groups[] = {
        { "\xA1\xC1\xC2\xC3\xC4", 'A' }, { "\xC6\xC7\xC8", 'C' }, { "\xCF", 'D' }, { "\xCA\xCC", 'E' },
        { "\xA3\xA5\xC5", 'L' }, { "\xD2", 'N' }, { "\xC0\xD8", 'R' }, { "\xA6\xA9\xAA\xB9\xBA", 'S' },
        { "\xAB", 'T' }, { "\xD9\xDB", 'U' }, { "\xAC\xAE\xAF", 'Z' }, { "\xB1\xE3", 'a' }, { "\xE6\xE8", 'c' },
        { "\xEF\xF0", 'd' }, { "\xEA\xEC", 'e' }, { "\xE5", 'l' }, { "\xF1\xF2", 'n' }, { "\xE0\xF8", 'r' },
        { "\xB6", 's' }, { "\xBB\xFE", 't' }, { "\xF9\xFB", 'u' }, { "\xBC\xBE\xBF", 'z' }, { "\xAD", ' ' },
        { "\xBD", '"' }, { "\xDE", '}' }, { "\xA2\xB2\xB3\xB5\xB7\xFF", '?' },
        { "\xA4\xA7\xA8\xB0\xB4\xB8\xC9\xCB\xCD\xCE\xD0\xD1\xD3\xD4\xD5\xD6\xD7\xDA\xDC\xDD\xDF\xE1\xE2\xE4\xE7\xE9"
          "\xEB\xED\xEE\xF3\xF4\xF5\xF6\xF7\xFA\xFC\xFD",
          0 },
    };
    size_t covered = 0;
    for (const auto &g : groups) {
        // A group whose each is 0 expects its bytes back unchanged. Otherwise every byte becomes
        // that one character.
        const std::string expected = g.each ? std::string(g.bytes.size(), g.each) : g.bytes;
        EXPECT_EQ(convert(CharsetConverterCharset::ISO8859_2, g.bytes), expected) << g.bytes;
        covered += g.bytes.size();
    }
    // The group sizes must add up to 95, the count of bytes 0xA1..0xFF, so a group that gains or
    // loses a byte fails here.
    EXPECT_EQ(covered, 0xFFu - 0xA1u + 1u);

    std::string low;
    // Starts at 1 because a NUL would end the conversion.
    for (int b = 1; b <= 0xA0; ++b)
        low += static_cast<char>(b);
    EXPECT_EQ(convert(CharsetConverterCharset::ISO8859_2, low), low); // 0xA0 is the no-break space in both
}

TEST(CharsetConverter, StopsAtTheFirstNulAndCopiesOtherCharsets)
{
    // The length 5 keeps the NUL and the 'b' inside the string. The output shows that nothing
    // after the NUL is read.
    EXPECT_EQ(convert(CharsetConverterCharset::UTF8, std::string("a\xC3\xA9\0b", 5)), "a\xE9");
    // Unchanged copies bytes that would be converted under UTF-8.
    EXPECT_EQ(convert(CharsetConverterCharset::Unchanged, "\xC3\xA9\xB3"), "\xC3\xA9\xB3");
}

TEST(CharsetConverter, ConvertWithoutOriginFails)
{
    CharsetConverter converter;
    // A fresh converter has no origin text yet.
    EXPECT_EQ(converter.convert(), kConverterNoOrigin);
    converter.setOrigineCharset(CharsetConverterCharset::UTF8);
    // An empty origin is accepted and converts to an empty result.
    EXPECT_EQ(converter.setOrigine(""), 0);
    EXPECT_EQ(converter.convert(), 0);
    EXPECT_EQ(converter.getConverted(), "");
}

TEST(CharsetConverter, HandsOutItsTextByLengthThenCopyUntilDestroyed)
{
    CharsetConverter converter;
    converter.setOrigineCharset(CharsetConverterCharset::UTF8);
    ASSERT_EQ(converter.setOrigine("Caf\xC3\xA9"), 0);
    ASSERT_EQ(converter.convert(), 0);
    std::size_t length = 99;
    EXPECT_EQ(converter.getConvertedLenght(length), 0);
    // "Caf\xC3\xA9" is five UTF-8 bytes but four Latin-1 bytes.
    EXPECT_EQ(length, 4u);
    // Three spare '#' bytes show where the copy stops.
    std::string buffer(length + 3, '#');
    EXPECT_EQ(converter.getConverted(buffer.data()), 0);
    // The copy writes the four bytes and a NUL, leaving the last two '#' in place.
    EXPECT_EQ(buffer, std::string("Caf\xE9") + '\0' + "##");
    EXPECT_EQ(converter.getConverted(static_cast<char *>(nullptr)), kConverterNoMemory);

    // Once destroyed, it holds no text and needs a new origin.
    EXPECT_EQ(converter.destroy(), 0);
    // After destroy the length is reported as 0, not as an error.
    EXPECT_EQ(converter.getConvertedLenght(length), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(converter.convert(), kConverterNoOrigin);
}
