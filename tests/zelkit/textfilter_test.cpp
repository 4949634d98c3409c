/*
 * Tests the TypUtils text filters between two 8-bit character sets. FiltrerTexte converts outgoing
 * text from WINDOWS-1252 to MACINTOSH and turns line ends into CR; FiltrerTexteInverse does the
 * reverse. The upper half of each table is checked byte by byte against iconv, apart from listed
 * exceptions. Further tests cover line ends, a round trip, and the streaming pair FilterToNetwork
 * and FilteredLength, which must match the whole-text filter however the input is cut.
 */
#include "typutils.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <set>
#include <string>

using zelkit::TypUtils;

namespace {

// One byte through glibc's converter; nothing when the target character set has no counterpart.
std::optional<unsigned char> iconvByte(const char *from, const char *to, unsigned char byte)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
    char in[1] = {static_cast<char>(byte)};
    char out[8];
    char *inPtr = in, *outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // iconv returns (size_t)-1 when the byte has no counterpart. Output of more than one byte also
    // counts as no counterpart, because the filters map one byte to one byte.
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || outPtr - out != 1)
        return std::nullopt;
    return static_cast<unsigned char>(out[0]);
}

// One filter, the iconv pair it is checked against, and three exception sets of upper-half bytes.
// Any upper byte in none of the sets must convert exactly as iconv converts it.
struct Direction {
    const char *name;
    const char *from;
    const char *to;
    // Works in place on the whole string.
    void (*filter)(std::string &);
    std::set<unsigned> apostrophe; // single curly quotes
    std::set<unsigned> kept;       // left unchanged although the target has the character
    std::set<unsigned> missing;    // no counterpart in the target
};

const Direction kDirections[] = {
    {"FiltrerTexte", "WINDOWS-1252", "MACINTOSH", TypUtils::FiltrerTexte, {0x91, 0x92},
     {0x82, 0x84, 0x95, 0x98, 0xA0, 0xAA, 0xAF, 0xB4, 0xB7, 0xB8, 0xBA},
     {0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E, 0xA4, 0xA6, 0xAD, 0xB2,
      0xB3, 0xB9, 0xBC, 0xBD, 0xBE, 0xD0, 0xD7, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE}},
    {"FiltrerTexteInverse", "MACINTOSH", "WINDOWS-1252", TypUtils::FiltrerTexteInverse, {0xD4, 0xD5},
     {0xA5, 0xAB, 0xBB, 0xBC, 0xCA, 0xE1, 0xE2, 0xE3, 0xF7, 0xF8, 0xFC},
     {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0xC6,
      0xD7, 0xDA, 0xDE, 0xDF, 0xF0, 0xF5, 0xF9, 0xFA, 0xFB, 0xFD, 0xFE, 0xFF}},
};

} // namespace

TEST(TextFilter, UpperHalfFollowsIconvOutsideTheExceptions)
{
    for (const auto &d : kDirections) {
        std::string text;
        for (unsigned b = 0x80; b <= 0xFF; ++b)
            text += static_cast<char>(b);
        // All 128 upper bytes are filtered in one call. The size check shows the filter neither
        // drops nor adds bytes in that range.
        d.filter(text);
        ASSERT_EQ(text.size(), 128u) << d.name;
        for (unsigned b = 0x80; b <= 0xFF; ++b) {
            const auto got = static_cast<unsigned char>(text[b - 0x80]);
            const auto oracle = iconvByte(d.from, d.to, static_cast<unsigned char>(b));
            SCOPED_TRACE(testing::Message() << d.name << " of " << std::hex << b);
            // The kept and missing sets both expect the byte unchanged; they differ in whether
            // iconv has a counterpart. A listed byte that gains or loses a counterpart in iconv
            // therefore fails here.
            if (d.apostrophe.count(b)) {
                EXPECT_EQ(got, 0x27);
            } else if (d.kept.count(b)) {
                EXPECT_TRUE(oracle.has_value());
                EXPECT_EQ(got, b);
            } else if (d.missing.count(b)) {
                EXPECT_FALSE(oracle.has_value());
                EXPECT_EQ(got, b);
            } else {
                // ASSERT ends the test at once, so *oracle is never read while it is empty.
                ASSERT_TRUE(oracle.has_value());
                EXPECT_EQ(got, *oracle);
            }
        }
    }
}

// Going out, every LF and every CR LF pair becomes one CR, and a lone CR stays as it is. For
// example, "\n\r\r\n\n" is read as LF, CR, CR LF, LF and gives four CRs. ASCII bytes, NUL and tab
// included, pass unchanged.
TEST(TextFilter, LineEndsAndAsciiGoingOut)
{
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"a\nb", "a\rb"},
        {"a\r\nb\r\n", "a\rb\r"},        // one CR per CR LF, not two line ends
        {"a\rb\r", "a\rb\r"},
        {"\n\r\r\n\n", "\r\r\r\r"},
        {"\r", "\r"},
        {std::string("x\0y\t~", 5), std::string("x\0y\t~", 5)},
    };
    for (const auto &c : cases) {
        std::string text = c.in;
        TypUtils::FiltrerTexte(text);
        EXPECT_EQ(text, c.out);
    }
}

// Coming in, CR becomes LF with no pair handling, and the other 127 ASCII bytes stay as they are.
TEST(TextFilter, ReceivedCrBecomesLfAndAsciiStays)
{
    std::string text;
    for (unsigned b = 0; b < 0x80; ++b)
        text += static_cast<char>(b);
    std::string expected = text;
    // Position b holds byte b, so indexing with '\r' (13) picks the CR byte.
    expected['\r'] = '\n';
    TypUtils::FiltrerTexteInverse(text);
    EXPECT_EQ(text, expected);
}

TEST(TextFilter, RoundTripChangesOnlyWhatTheNetworkCannotCarry)
{
    // Curly quotes straighten; a byte left unchanged going out reads as another character coming back.
    std::string text = "\x80 caf\xE9 \x91x\x92 \xA0|\x8A\r\nfin";
    // Both quote bytes become ' going out, and CR LF becomes CR, which comes back as LF. \xA0 and
    // \x8A are in the kept and missing lists, so they go out unchanged and are read back through
    // the other table as \x86 and \xE4.
    TypUtils::FiltrerTexte(text);
    TypUtils::FiltrerTexteInverse(text);
    EXPECT_EQ(text, "\x80 caf\xE9 'x' \x86|\xE4\nfin");
}

TEST(TextFilter, TextInPiecesGoesOutAsTheWholeText)
{
    // Every cut of each text into two or three pieces, a CR LF pair split between pieces included.
    const std::string texts[] = {"a\r\nb\r\n", "\r\n\r\r\n\n\r", "x\ry\r\nz\xE9", "\r"};
    for (const std::string &text : texts) {
        std::string whole = text;
        TypUtils::FiltrerTexte(whole);
        // The text is cut at every pair of positions first <= second, so any of the three pieces
        // may be empty.
        for (size_t first = 0; first <= text.size(); ++first) {
            for (size_t second = first; second <= text.size(); ++second) {
                const std::string_view pieces[] = {std::string_view(text).substr(0, first),
                                                   std::string_view(text).substr(first, second - first),
                                                   std::string_view(text).substr(second)};
                std::string out;
                size_t length = 0;
                // Each flag carries, from one call to the next, whether the previous piece ended
                // in CR. An LF at the start of the next piece is then taken as the second half of
                // a CR LF pair. Each function keeps its own flag.
                bool afterCR = false, lengthAfterCR = false;
                for (const std::string_view piece : pieces) {
                    // The output is sized to the piece, which suffices because each byte becomes
                    // at most one byte. The returned count trims the unused tail.
                    std::string converted(piece.size(), '?');
                    converted.resize(TypUtils::FilterToNetwork(piece, converted.data(), afterCR));
                    out += converted;
                    length += TypUtils::FilteredLength(piece, lengthAfterCR);
                }
                EXPECT_EQ(out, whole) << testing::PrintToString(text) << " cut at " << first << ", " << second;
                EXPECT_EQ(length, whole.size()) << testing::PrintToString(text) << " cut at " << first << ", " << second;
            }
        }
    }
}
