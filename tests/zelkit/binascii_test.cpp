/*
 * Tests the armour that turns bytes into a text block between the #BINASCII1# and #ENDBINASCII1#
 * lines and back, both whole-text through BinToASCII and ASCIIToBin and piece by piece through
 * ArmourEncoder and ArmourDecoder. The helpers make seeded random bytes, split a block into its
 * body lines, and drive the encoder and decoder with random piece sizes, as a file reader would.
 * plainDecode restates the decoding rules in their shortest form, so damaged texts can be judged
 * against it. The statuses it gives are 0 for a good block, -3 for a check word that does not
 * match, and -4 for a block that cannot be read, which leaves the output empty.
 */
#include "binascii.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using zelkit::ArmourDecoder;
using zelkit::ArmourEncoder;
using zelkit::ASCIIToBin;
using zelkit::BinToASCII;

namespace {

using Bytes = std::string;

// The same seed always gives the same bytes, so a failing length can be replayed; each byte is the
// low eight bits of one draw of the generator.
Bytes randomBytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(n, '\0');
    for (auto &b : bytes)
        b = static_cast<char>(rng());
    return bytes;
}

// Whole-text encoding into a fresh string, so the result is the block alone.
std::string armour(const Bytes &bytes)
{
    std::string text;
    BinToASCII(bytes, text);
    return text;
}

// The body lines between the marker lines.
std::vector<std::string> bodyLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Each line end closes one line and moves start past it, so a text that ends in a line end
    // leaves start equal to its size, which the next check requires.
    for (size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(text.substr(start, lf - start));
    EXPECT_EQ(start, text.size()) << "the block ends with a line end";
    EXPECT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "#BINASCII1#");
    EXPECT_EQ(lines.back(), "#ENDBINASCII1#");
    // The marker lines are dropped: only the length field, the data groups and the check word
    // remain, in the line layout the encoder chose.
    return {lines.begin() + 1, lines.end() - 1};
}

// The armour written in pieces of random sizes, as a file is read.
std::string armourInPieces(const Bytes &bytes, std::mt19937 &rng)
{
    // The encoder is given the total length before any byte, since the block opens with the length
    // field.
    ArmourEncoder encoder(bytes.size());
    std::string text;
    for (size_t at = 0; at < bytes.size();) {
        // Piece sizes run from 0 to 8 bytes, zero-sized pieces included, and are cut to what is
        // left.
        const size_t k = std::min<size_t>(bytes.size() - at, rng() % 9);
        encoder.add(std::string_view(bytes).substr(at, k), text);
        at += k;
    }
    // finish writes whatever the pieces left pending; callers compare the result with the
    // whole-text block.
    encoder.finish(text);
    return text;
}

// The text decoded as a file reader feeds it: pieces of random sizes, each after what the decoder left over.
int decodeInPieces(const std::string &text, std::mt19937 &rng, Bytes &decoded)
{
    ArmourDecoder decoder;
    decoded.clear();
    std::string window;
    size_t at = 0;
    // Once the text runs out, k is 0 and each turn passes the end flag again, so the loop relies
    // on the decoder reporting itself finished once it is told the text has ended.
    while (!decoder.finished()) {
        const size_t k = std::min<size_t>(text.size() - at, rng() % 20);
        window.append(text, at, k);
        at += k;
        // decode returns how many leading characters it used; only those are dropped, and what it
        // left is offered again ahead of the next piece, so a marker or group cut between two
        // pieces can be read once the rest arrives.
        window.erase(0, decoder.decode(window, at == text.size(), decoded));
    }
    return decoder.status();
}

// The decoding rules in their plainest form, whole text at once, to judge the decoder by.
int plainDecode(const std::string &text, Bytes &data)
{
    // The output is cleared first, so a -4 leaves it empty, as ASCIIToBin is expected to.
    data.clear();
    const std::string begin = "#BINASCII1#";
    // Only the first begin marker and the first end marker count, and an end that starts before
    // the body fails: in "#BINASCII1#ENDBINASCII1#" the end is found at 10, before 11, where the
    // body would start.
    const size_t first = text.find(begin), end = text.find("#ENDBINASCII1#");
    if (first == std::string::npos || end == std::string::npos || end < first + begin.size())
        return -4;
    // Digits come first, so the characters 0..9 and A..F carry the values 0..15 and double as
    // hexadecimal digits.
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
    std::vector<uint32_t> kept;
    // Every character between the markers that is outside the alphabet is skipped: line ends,
    // blanks, quoting marks and separators.
    for (size_t i = first + begin.size(); i < end; ++i) {
        if (const size_t value = alphabet.find(text[i]); value != std::string::npos)
            kept.push_back(static_cast<uint32_t>(value));
    }
    // Reads eight kept characters as a hexadecimal number, most significant digit first; any value
    // above 15 is not a hexadecimal digit and fails.
    const auto hex = [&kept](size_t from, uint32_t &value) {
        value = 0;
        for (size_t i = from; i < from + 8; ++i) {
            if (kept[i] > 15)
                return false;
            value = value << 4 | kept[i];
        }
        return true;
    };
    uint32_t n = 0;
    // The block needs the 8-character length, four characters per started group of three bytes,
    // and the 8-character check word; n = 45 needs 16 + 4 × 15 = 76 kept characters. Extra
    // characters are allowed, because the check word is read from the last eight. The cast to
    // size_t keeps n + 2 from wrapping when the length is FFFFFFFF.
    if (kept.size() < 16 || !hex(0, n) || 16 + 4 * ((size_t(n) + 2) / 3) > kept.size())
        return -4;
    // Groups start right after the length field; the first character of each group carries the
    // least significant six bits, and each group gives three bytes, most significant first.
    for (size_t at = 8; data.size() < n; at += 4) {
        const uint32_t v = kept[at] | kept[at + 1] << 6 | kept[at + 2] << 12 | kept[at + 3] << 18;
        data += {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    }
    // The filling bytes of a short last group are cut off here, so whatever the filling characters
    // hold never matters.
    data.resize(n);
    unsigned char all = 0;
    for (const char c : data)
        all ^= static_cast<unsigned char>(c);
    uint32_t check = 0;
    // The check word is FFFFFF followed by the complement of the XOR of all bytes: for "Man", 4D ^
    // 61 ^ 6E = 42, giving FFFFFFBD. A check word that does not match still leaves the decoded
    // bytes in data.
    return hex(kept.size() - 8, check) && check == (0xFFFFFF00u | (0xFFu ^ all)) ? 0 : -3;
}

} // namespace

TEST(Armour, EmptyDataIsLengthAndCheckOnOneLine)
{
    // The length field is 00000000, and the check word FFFFFFFF is the complement of an XOR over
    // no bytes.
    EXPECT_EQ(armour(""), "#BINASCII1#\n00000000FFFFFFFF\n#ENDBINASCII1#\n");
}

TEST(Armour, KnownBlocksPinTheAlphabet)
{
    // Least significant six bits first; a short last group is completed with zero bytes.
    EXPECT_EQ(armour("Man"), "#BINASCII1#\n00000003k5MJFFFFFFBD\n#ENDBINASCII1#\n");
    // Three FF bytes make one group in which every six-bit value is 63, the last alphabet
    // character '/'. The lone 01 byte is completed to 01 00 00, which puts 16, 'G', in the third
    // position. The XOR FF ^ FF ^ FF ^ 01 = FE gives the check word FFFFFF01.
    EXPECT_EQ(armour("\xFF\xFF\xFF\x01"),
              "#BINASCII1#\n00000004////00G0FFFFFF01\n#ENDBINASCII1#\n");
}

// The body is 16 characters plus four per started group of three bytes. Its first line holds up to
// 60 characters and each later line up to 61, so 150 bytes make 216 characters, laid out as 60 +
// 61 + 61 + 34.
TEST(Armour, LineLayoutFollowsTheLength)
{
    struct Case { size_t n; std::vector<size_t> lines; };
    const Case cases[] = {
        {1, {20}}, {2, {20}}, {3, {20}}, {4, {24}},
        {33, {60}},             // exactly one full first line, no inner line end
        {34, {60, 4}},
        {45, {60, 16}},
        {150, {60, 61, 61, 34}},
    };
    for (const auto &c : cases) {
        const auto text = armour(randomBytes(c.n, 7));
        std::vector<size_t> lengths;
        for (const auto &line : bodyLines(text))
            lengths.push_back(line.size());
        EXPECT_EQ(lengths, c.lines) << "n = " << c.n;
        // The total is the 12-character begin line, the body, one inner line end per full 61 body
        // characters, and 16 for the body's last line end and the end line: for n = 34, s = 64 and
        // 12 + 64 + 1 + 16 = 93.
        const size_t s = 4 * ((c.n + 2) / 3) + 16;
        EXPECT_EQ(text.size(), 12 + s + s / 61 + 16) << "n = " << c.n;
    }
}

TEST(Armour, AlphabetIsSixtyFourPrintableCharacters)
{
    // Three bytes per value 0..63 in every position of a group exercise the whole alphabet.
    Bytes bytes;
    for (unsigned v = 0; v < 64; ++v) {
        // The group repeats the same six-bit value v four times, and its three bytes are stored
        // most significant first, so every value 0..63 shows in every position.
        const uint32_t group = v | v << 6 | v << 12 | v << 18;
        bytes += static_cast<char>(group >> 16);
        bytes += static_cast<char>(group >> 8);
        bytes += static_cast<char>(group);
    }
    std::set<char> used;
    for (const auto &line : bodyLines(armour(bytes)))
        used.insert(line.begin(), line.end());
    // There are exactly 64 distinct characters over the whole body, hexadecimal length and check
    // word included, so those use alphabet characters too.
    EXPECT_EQ(used.size(), 64u);
    for (const char c : used) {
        // None of them may be a blank, a control character or '#', which marks the edges of the
        // block.
        EXPECT_TRUE(c > ' ' && c < 127 && c != '#') << int(c);
    }
    // The length field and the check word need the sixteen uppercase hexadecimal digits.
    for (const char c : std::string("0123456789ABCDEF"))
        EXPECT_TRUE(used.count(c)) << c;
}

TEST(Armour, RoundTripsEveryShortLengthAndALargeOne)
{
    // The lengths sit around multiples of three and whole lines, and go up to one mebibyte.
    for (size_t n : {0, 1, 2, 3, 4, 5, 59, 60, 61, 62, 183, 184, 1000, 3071, 3072, 3073, 1 << 20}) {
        const auto bytes = randomBytes(n, static_cast<unsigned>(n));
        // A non-empty start value shows that the decoder replaces the output rather than appending
        // to it.
        Bytes decoded = "old";
        ASSERT_EQ(ASCIIToBin(armour(bytes), decoded), 0) << "n = " << n;
        EXPECT_EQ(decoded, bytes) << "n = " << n;
    }
}

TEST(Armour, DecoderKeepsOnlyAlphabetCharacters)
{
    const auto bytes = randomBytes(150, 3);
    const auto text = armour(bytes);
    std::string crlf, spaced, quoted;
    for (const char c : text) {
        // Each line end becomes CRLF, a line end among blanks and tabs, or a line end followed by
        // a "> " quoting prefix; none of these characters is in the alphabet.
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        spaced += c == '\n' ? std::string(" \t\n  ") : std::string(1, c);
        quoted += c == '\n' ? std::string("\n> ") : std::string(1, c);
    }
    // A body re-flowed onto one line, with text around the block.
    std::string oneLine = "$ZELVARON comment\n\n#BINASCII1#";
    // Separators outside the alphabet stand where the line ends were. The alphabet letters before
    // the block and the second begin marker after the end both lie outside the block and are
    // ignored.
    for (const auto &line : bodyLines(text))
        oneLine += line + "-=.";
    oneLine += "#ENDBINASCII1#\r\ntrailing text, ignored: #BINASCII1#";

    for (const auto &variant : {crlf, spaced, quoted, oneLine}) {
        Bytes decoded;
        EXPECT_EQ(ASCIIToBin(variant, decoded), 0) << variant;
        EXPECT_EQ(decoded, bytes);
    }
}

TEST(Armour, CheckWordSeesChangedBytesButNotSwappedOnes)
{
    const Bytes bytes = "abcdef";
    Bytes decoded;
    const Bytes swapped = "bacdef";
    std::string text = armour(bytes);
    const std::string other = armour(swapped);
    // Same XOR of all bytes: the armour of the swapped bytes carries the same check word.
    text.replace(text.find('\n') + 1 + 8, 8, other.substr(other.find('\n') + 1 + 8, 8));
    // Replacing the 8 data characters after the length field with those of "bacdef" keeps a
    // matching check word, because an XOR sees the byte values but not their order.
    EXPECT_EQ(ASCIIToBin(text, decoded), 0);
    EXPECT_EQ(decoded, swapped);

    std::string changed = armour(bytes);
    const size_t firstData = changed.find('\n') + 1 + 8;
    // 'B' is picked when the character is already 'A', so the character always changes, and with
    // it a byte and their XOR.
    changed[firstData] = changed[firstData] == 'A' ? 'B' : 'A';
    EXPECT_EQ(ASCIIToBin(changed, decoded), -3);
    // A -3 still hands back all six decoded bytes.
    EXPECT_EQ(decoded.size(), bytes.size()) << "the decoded bytes are handed back";
}

TEST(Armour, FillingOfTheLastGroupIsDropped)
{
    // For one byte, the first two characters of the group carry only the zero filling.
    std::string text = armour("A");
    // The byte lands in bits 16..23 of the group, for instance 0x410000 for "A"; the first
    // character covers only bits 0..5, which fall in a filling byte that decoding drops.
    char &filling = text[text.find('\n') + 1 + 8];
    // The choice between 'Y' and 'Z' makes sure the character changes, whatever it was.
    filling = filling == 'Z' ? 'Y' : 'Z';
    Bytes decoded;
    EXPECT_EQ(ASCIIToBin(text, decoded), 0);
    EXPECT_EQ(decoded, "A");
}

TEST(Armour, MalformedBlocksAreRejected)
{
    const auto bytes = randomBytes(45, 5);
    const std::string good = armour(bytes);
    // Index of the first character after the begin line, where the length field starts.
    const size_t body = good.find('\n') + 1;

    std::string shortBody = good;
    shortBody.erase(body + 8, 4); // one group fewer than the length field announces
    std::string hugeLength = good;
    // A length of FFFFFFFF asks for far more groups than the block holds.
    hugeLength.replace(body, 8, "FFFFFFFF");
    std::string notHex = good;
    // 'G' belongs to the alphabet but is not a hexadecimal digit, so the length field cannot be
    // read.
    notHex[body] = 'G';

    // "no begin marker" keeps only the end marker. "end before begin" puts an end line ahead of a
    // block whose own end was cut, so the only end found comes before the begin.
    const std::pair<const char *, std::string> cases[] = {
        {"no armour", "plain text"},
        {"no end marker", good.substr(0, good.find("#END"))},
        {"no begin marker", good.substr(good.find('\n'))},
        {"end before begin", "#ENDBINASCII1#\n" + good.substr(0, good.find("#END"))},
        {"overlapping markers", "#BINASCII1#ENDBINASCII1#"},
        {"fewer than 16 characters", "#BINASCII1#\n00000000FFFFFFF\n#ENDBINASCII1#\n"},
        {"a group missing", shortBody},
        {"length beyond the data", hugeLength},
        {"length field not hexadecimal", notHex},
    };
    for (const auto &[what, text] : cases) {
        // A -4 must clear even an output that was not empty.
        Bytes decoded = "old";
        EXPECT_EQ(ASCIIToBin(text, decoded), -4) << what;
        EXPECT_TRUE(decoded.empty()) << what;
    }
}

TEST(Armour, DamagedBlocksGiveOnlyTheArmourCodes)
{
    const auto bytes = randomBytes(100, 11);
    const std::string good = armour(bytes);
    // Edits draw from the alphabet plus '#' and the line end, so the markers and the layout are
    // damaged as well as the data.
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/#\n";
    std::mt19937 rng(1);
    for (int round = 0; round < 5000; ++round) {
        std::string text = good;
        // One to four edits per round, each either a cut of up to 70 characters, a run of up to 8
        // copies of one character, or one character overwritten.
        for (int edits = 1 + rng() % 4; edits > 0; --edits) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text.erase(at, 1 + rng() % 70); break;
            case 1: text.insert(at, 1 + rng() % 8, alphabet[rng() % alphabet.size()]); break;
            default: text[at] = alphabet[rng() % alphabet.size()]; break;
            }
        }
        Bytes decoded;
        const int status = ASCIIToBin(text, decoded);
        // Whatever the damage, only the three armour statuses come out, and a -4 leaves the output
        // empty.
        ASSERT_TRUE(status == 0 || status == -3 || status == -4) << status;
        if (status == -4) {
            EXPECT_TRUE(decoded.empty());
        }
    }
}

TEST(Armour, PiecesGiveTheSameBlockAndBytesAsAWholeText)
{
    std::mt19937 rng(5);
    for (size_t n : {0, 1, 2, 3, 4, 45, 150, 5000}) {
        const auto bytes = randomBytes(n, static_cast<unsigned>(n));
        const std::string text = armour(bytes);
        // The encoder fed in pieces must write the same block as the whole-text call, line ends
        // included.
        EXPECT_EQ(armourInPieces(bytes, rng), text) << "n = " << n;
        Bytes decoded;
        // A line with a partial end marker before the block and a partial marker after it must not
        // disturb the decoding.
        EXPECT_EQ(decodeInPieces("comment\r\n#ENDBIN\n" + text + "#END", rng, decoded), 0) << "n = " << n;
        EXPECT_EQ(decoded, bytes) << "n = " << n;
    }
}

TEST(Armour, DamagedTextsDecodeByThePlainRulesWholeOrInPieces)
{
    // Damage everywhere, markers included: whole or cut into pieces anywhere, the status and the bytes handed back
    // are those of the plain rules.
    const std::string good = "x\n" + armour(randomBytes(40, 2));
    // Hexadecimal digits, one letter that is not one, '+', '/', '#' and the line end: the damage
    // mostly hits the length field, the check word and the layout.
    const std::string characters = "0123456789ABCDEFZ+/#\n";
    std::mt19937 rng(3);
    for (int round = 0; round < 5000; ++round) {
        std::string text = good;
        for (int edits = 1 + rng() % 3; edits > 0; --edits) {
            const size_t at = rng() % text.size();
            switch (rng() % 4) {
            case 0: text.erase(at, 1 + rng() % 20); break;
            case 1: text.insert(at, 1, characters[rng() % characters.size()]); break;
            // Whole markers are inserted as well, so blocks with extra or misplaced markers get
            // tested.
            case 2: text.insert(at, rng() % 2 ? "#ENDBINASCII1#" : "#BINASCII1#"); break;
            default: text[at] = characters[rng() % characters.size()]; break;
            }
        }
        Bytes expected, whole, pieces;
        // The plain rules decide the expected status and bytes; the whole-text decoder and the
        // piecewise decoder must both agree with them.
        const int status = plainDecode(text, expected);
        ASSERT_EQ(ASCIIToBin(text, whole), status) << text;
        ASSERT_EQ(decodeInPieces(text, rng, pieces), status) << text;
        // Bytes are compared for 0 and -3, since both hand back decoded bytes; a -4 hands back
        // nothing.
        if (status != -4) {
            ASSERT_EQ(whole, expected) << text;
            ASSERT_EQ(pieces, expected) << text;
        }
    }
}
