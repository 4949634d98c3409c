/*
 * Tests TypCrypto's stream cipher against a reference XOR in this file. Crypt writes a 224-byte
 * copy of the key file's header followed by the data XORed with the key stream from the header's
 * offset, then advances offset and message counter in the key file. UnCrypt, UnCryptAt and
 * UnCryptInPlace undo a block with the key its header names. The Cipher fixture points
 * TypUtilsUnix at a temporary KeyFolder, whose helpers write key files, read back headers and
 * streams, and encode hand-made headers. Error cases check return codes, output contents, and that
 * no failure rewrites a key file.
 */
#include "crypto.h"
#include "cryptounix.h"
#include "key_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <span>
#include <string>

using zelkit::TypCrypto;
using zelkit::TypFileRefUnix;
using zelkit::TypUtilsUnix;
using zeltest::KeyDefect;
using zeltest::KeyHeaderFields;
using zeltest::KeySpec;

namespace {

// Deterministic bytes where byte i is (i*7+3) mod 256, so sizes 3 give 3, 10, 17; size 0 gives an
// empty string.
std::string sampleData(std::size_t size)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return data;
}

// data XORed with the key stream from offset on, cyclically.
std::string xorWithStream(const std::string &data, const std::string &stream, std::size_t offset)
{
    std::string out = data;
    // Stream position wraps modulo the stream length: offset 998 on a 1000-byte stream uses bytes
    // 998, 999, 0, 1 and so on, matching how the cipher continues past the key's end.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ stream[(offset + i) % stream.size()]);
    return out;
}

// Defaults give a 2012 key with a 1000-byte stream; tests that need another length, year or seed
// pass them here.
KeySpec key(const std::string &name, int32_t year = 2012, int32_t lenkey = 1000, uint32_t seed = 1)
{
    KeySpec keySpec;
    keySpec.name = name;
    keySpec.year = year;
    keySpec.lenkey = lenkey;
    keySpec.seed = seed;
    return keySpec;
}

class Cipher : public ::testing::Test
{
protected:
    // Members are built in declaration order, so keys already has its folder here and crypto is
    // built on utils before any test body runs.
    Cipher() { utils.SetKeyFolderPath(keys.folder()); }

    TypFileRefUnix keyFile(const std::string &name, int32_t year = 2012) const
    {
        return TypFileRefUnix(keys.keyPath(name, year).string());
    }

    // A block whose header is the key file's, with offset and Name as given.
    std::string craftBlock(const std::string &name, int32_t offset, const std::string &payload,
                           std::optional<int32_t> lenname = std::nullopt)
    {
        // Starts from the real Master 2012 header so every other field matches a valid key;
        // callers must add that key first. Passing lenname lets a test make the length disagree
        // with the name.
        KeyHeaderFields header = keys.header("Master", 2012);
        header.offset = offset;
        header.name = name;
        header.lenname = lenname.value_or(static_cast<int32_t>(name.size()));
        return zeltest::encodeKeyHeader(header) + payload;
    }

    zeltest::KeyFolder keys;
    TypUtilsUnix utils;
    TypCrypto crypto{utils};
};

} // namespace

TEST_F(Cipher, CryptPutsTheKeyHeaderBeforeTheDataXoredWithTheStream)
{
    KeySpec keySpec = key("alice");
    keySpec.offset = 100;
    keySpec.nummessage = 5;
    keys.add(keySpec);
    const std::string before = zeltest::readFile(keys.keyPath("alice", 2012));
    const std::string stream = keys.stream("alice", 2012);
    const std::string data = sampleData(300);

    auto file = keyFile("alice");
    std::string block;
    ASSERT_EQ(crypto.Crypt(data, block, file), 0);
    // 524 is the 224-byte header plus the 300 data bytes.
    ASSERT_EQ(block.size(), 524u);
    EXPECT_EQ(block.substr(224), xorWithStream(data, stream, 100));

    KeyHeaderFields blockHeader = zeltest::decodeKeyHeader(block);
    // The block records where its stream began; the key file moves on by the data length, 100 +
    // 300 = 400.
    EXPECT_EQ(blockHeader.offset, 100) << "the block starts where the key file stood";
    EXPECT_EQ(blockHeader.nummessage, 6) << "and carries the new counter";
    KeyHeaderFields fileHeader = keys.header("alice", 2012);
    EXPECT_EQ(fileHeader.offset, 400);
    EXPECT_EQ(fileHeader.nummessage, 6);

    // Apart from offset and nummessage, block header and key file are what they were.
    std::string after = zeltest::readFile(keys.keyPath("alice", 2012));
    // Only bytes 92 to 99, the offset and counter, may differ between the block header and the
    // original key file.
    EXPECT_EQ(block.substr(0, 92) + block.substr(100, 124), before.substr(0, 92) + before.substr(100, 124));
    after.replace(92, 8, before, 92, 8);
    EXPECT_EQ(after, before);
    // Crypt closes the key file before returning, which IsOpend reports as -2.
    EXPECT_EQ(file.IsOpend(), -2);
}

TEST_F(Cipher, OffsetAndCounterAdvanceAcrossTheEndOfTheKey)
{
    struct Case {
        int32_t lenkey, offset, nummessage;
        std::size_t size;
        int32_t nextOffset, nextCount;
    };
    // Worked wraps: 3 + 95 = 98, and 98 mod 10 = 8; 700 + 301 = 1001 gives 1; 700 + 300 lands
    // exactly on 1000 and gives 0. A counter at INT_MAX or below zero restarts at 0, and empty
    // data moves only the counter.
    const Case cases[] = {
        {1000, 250, 0, 0, 250, 1},           // nothing encrypted: only the counter moves
        {1000, 700, 3, 300, 0, 4},           // ends exactly at the end of the key
        {1000, 700, 3, 301, 1, 4},
        {1000, 999, 3, 1, 0, 4},
        {10, 3, 3, 95, 8, 4},                // wraps nine times
        {1, 0, 3, 17, 0, 4},
        {1000, 0, INT_MAX, 10, 10, 0},       // the counter starts again at 0
        {1000, 0, -5, 10, 10, 0},
    };
    for (const Case &c : cases) {
        const std::string label = std::to_string(c.lenkey) + "/" + std::to_string(c.offset) + "/" +
                                  std::to_string(c.size);
        KeySpec keySpec = key("alice", 2012, c.lenkey);
        keySpec.offset = c.offset;
        keySpec.nummessage = c.nummessage;
        // Each case adds alice again, and the expectations rely on the file holding this case's
        // offset and counter rather than the previous case's.
        keys.add(keySpec);
        const std::string data = sampleData(c.size);

        auto file = keyFile("alice");
        std::string block;
        ASSERT_EQ(crypto.Crypt(data, block, file), 0) << label;
        EXPECT_EQ(block.substr(224), xorWithStream(data, keys.stream("alice", 2012), c.offset)) << label;
        // The block header keeps the starting offset and the new counter, while the key file keeps
        // where the next message must start.
        EXPECT_EQ(zeltest::decodeKeyHeader(block).offset, c.offset) << label;
        EXPECT_EQ(zeltest::decodeKeyHeader(block).nummessage, c.nextCount) << label;
        EXPECT_EQ(keys.header("alice", 2012).offset, c.nextOffset) << label;
        EXPECT_EQ(keys.header("alice", 2012).nummessage, c.nextCount) << label;

        std::string clear;
        // Round trip: UnCrypt finds the key by the name in the block and must restore the input
        // exactly.
        EXPECT_EQ(crypto.UnCrypt(block, clear), 0) << label;
        EXPECT_EQ(clear, data) << label;
    }
}

TEST_F(Cipher, SuccessiveEncryptionsUseFreshStretchesOfTheStream)
{
    keys.add(key("alice", 2012, 64));
    auto file = keyFile("alice");
    const std::string data = sampleData(40);
    std::string first, second;
    ASSERT_EQ(crypto.Crypt(data, first, file), 0);
    ASSERT_EQ(crypto.Crypt(data, second, file), 0);
    // The second block starts where the first ended, offset 40 with counter 2.
    EXPECT_EQ(zeltest::decodeKeyHeader(second).offset, 40);
    EXPECT_EQ(zeltest::decodeKeyHeader(second).nummessage, 2);
    EXPECT_EQ(second.substr(224), xorWithStream(data, keys.stream("alice", 2012), 40));
    // 40 + 40 = 80 bytes used, which wraps in a 64-byte key to 16.
    EXPECT_EQ(keys.header("alice", 2012).offset, 16);
}

TEST_F(Cipher, DecryptionUsesTheKeyEachBlockNames)
{
    // Distinct seeds keep the four streams apart, so using the wrong key would fail the
    // comparisons.
    keys.add(key("Master", 2012, 1000, 1));
    keys.add(key("alice", 2012, 700, 2));
    keys.add(key("bob", 2012, 700, 3));
    keys.add(key("alice", 2011, 700, 4));
    const std::string data = sampleData(2500);

    // Two layers, as messages go: the network key first, then the sender's own key of the year it was sent.
    auto master = keyFile("Master");
    auto alice2011 = keyFile("alice", 2011);
    std::string inner, outer;
    ASSERT_EQ(crypto.Crypt(data, inner, master), 0);
    ASSERT_EQ(crypto.Crypt(inner, outer, alice2011), 0);
    const std::string folderBefore =
        zeltest::readFile(keys.keyPath("Master", 2012)) + zeltest::readFile(keys.keyPath("alice", 2011));

    std::string peeled, clear;
    ASSERT_EQ(crypto.UnCrypt(outer, peeled), 0);
    EXPECT_EQ(peeled, inner);
    ASSERT_EQ(crypto.UnCrypt(peeled, clear), 0);
    EXPECT_EQ(clear, data);

    // Decryption reads but never advances the key, so the same block decrypts the same way twice.
    std::string again;
    ASSERT_EQ(crypto.UnCrypt(outer, again), 0);
    EXPECT_EQ(again, inner) << "decrypting twice gives the same data";
    EXPECT_EQ(zeltest::readFile(keys.keyPath("Master", 2012)) + zeltest::readFile(keys.keyPath("alice", 2011)),
              folderBefore)
        << "decryption writes no key file";

    std::string name;
    // GetCryptedFor reads only the Name in the header: the outer layer names alice and the inner
    // one Master.
    EXPECT_EQ(crypto.GetCryptedFor(outer, name), 0);
    EXPECT_EQ(name, "alice");
    EXPECT_EQ(crypto.GetCryptedFor(inner, name), 0);
    EXPECT_EQ(name, "Master");
    // 223 bytes is one short of a header, giving -4 and an emptied name.
    EXPECT_EQ(crypto.GetCryptedFor(outer.substr(0, 223), name), -4);
    EXPECT_EQ(name, "");
}

TEST_F(Cipher, BlockOffsetAtTheEndOfTheKeyStartsAgainAtZero)
{
    keys.add(key("Master", 2012, 1000));
    const std::string data = sampleData(50);
    const std::string stream = keys.stream("Master", 2012);

    std::string clear;
    // A block offset equal to lenkey decrypts from stream byte 0, while 999 uses the last byte and
    // then wraps to 0.
    EXPECT_EQ(crypto.UnCrypt(craftBlock("Master", 1000, xorWithStream(data, stream, 0)), clear), 0);
    EXPECT_EQ(clear, data);
    EXPECT_EQ(crypto.UnCrypt(craftBlock("Master", 999, xorWithStream(data, stream, 999)), clear), 0);
    EXPECT_EQ(clear, data);
}

TEST_F(Cipher, APayloadDecryptsPieceByPieceAsAWhole)
{
    keys.add(key("Master", 2012, 1000));
    const std::string data = sampleData(3500);
    const std::string block = craftBlock("Master", 998, xorWithStream(data, keys.stream("Master", 2012), 998));
    zelkit::TypKeyHeader header = zelkit::rawKeyHeader(block.data());
    // UnCryptAt is handed the header after ConvertHeaderForLocalOS, not the raw bytes.
    zelkit::TypUtils::ConvertHeaderForLocalOS(header);

    // Pieces at the start, just before and across the end of the key, and keys further on.
    std::string payload = block.substr(224);
    // With block offset 998, payload position p uses stream byte (998 + p) mod 1000. Position 2
    // hits byte 0, and the piece from 3 to 1003 wraps again at position 1002. The third argument
    // is the piece's position in the payload.
    const std::size_t cuts[] = {0, 1, 2, 3, 1003, 2500, 3500};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i)
        ASSERT_EQ(crypto.UnCryptAt(std::span<char>(payload).subspan(cuts[i], cuts[i + 1] - cuts[i]), header, cuts[i]),
                  0)
            << cuts[i];
    EXPECT_EQ(payload, data);

    std::string whole = block;
    // UnCryptInPlace decrypts a copy of the whole block, keeping the 224 header bytes in front of
    // the clear payload.
    ASSERT_EQ(crypto.UnCryptInPlace(whole), 0);
    EXPECT_EQ(whole.substr(224), data);
}

TEST_F(Cipher, MalformedBlocksGiveTheirCodes)
{
    keys.add(key("Master", 2012, 1000));
    // The truncated key keeps only 990 of its 1000 stream bytes, so reads past stream byte 989
    // fail.
    keys.add(key("nostream", 2012, 1000), KeyDefect::ZeroLength);
    KeySpec truncated = key("truncated", 2012, 1000);
    const auto truncatedPath = keys.add(truncated);
    zeltest::writeFile(truncatedPath, zeltest::readFile(truncatedPath).substr(0, 224 + 990));
    // A readable file just outside the key folder that a crafted name could reach.
    zeltest::writeFile(std::filesystem::path(keys.folder()) / "secret.112", zeltest::keyFileBytes(key("secret")));

    const std::string payload = sampleData(100);
    KeyHeaderFields version2 = keys.header("Master", 2012);
    version2.version = 2;

    struct Case {
        const char *label;
        std::string block;
        int code;
    };
    // -5 covers any Name that finds no key, including lenname 41, one past the Name field, and a
    // negative lenname. -8 covers offsets outside 0 to lenkey and a key without bytes. Offset 950
    // on the truncated key needs bytes 990 to 999, which are missing, giving -1.
    const Case cases[] = {
        {"shorter than a header", craftBlock("Master", 0, "").substr(0, 223), -4},
        {"empty", "", -4},
        {"key version 2", zeltest::encodeKeyHeader(version2) + payload, -6},
        {"no such key", craftBlock("nobody", 0, payload), -5},
        {"empty key name", craftBlock("", 0, payload), -5},
        {"name leaving the key folder", craftBlock("../secret", 0, payload), -5},
        {"lenname past the Name field", craftBlock("Master", 0, payload, 41), -5},
        {"negative lenname", craftBlock("Master", 0, payload, -3), -5},
        {"offset beyond the key", craftBlock("Master", 1001, payload), -8},
        {"negative offset", craftBlock("Master", -1, payload), -8},
        {"key without bytes", craftBlock("nostream", 0, payload), -8},
        {"key file shorter than its stream", craftBlock("truncated", 950, payload), -1},
    };
    const std::string before = zeltest::readFile(keys.keyPath("Master", 2012));
    for (const Case &c : cases) {
        std::string data = "left over";
        EXPECT_EQ(crypto.UnCrypt(c.block, data), c.code) << c.label;
        // Except for a block shorter than a header or a -6 version error, data is replaced by
        // spaces the length of the payload: a 324-byte block gives 100 spaces. The "left over"
        // text never survives.
        const std::size_t expectedSize = c.block.size() < 224 || c.code == -6 ? 0 : c.block.size() - 224;
        EXPECT_EQ(data, std::string(expectedSize, ' ')) << c.label;
    }
    // None of the decryption failures may write to the Master key file.
    EXPECT_EQ(zeltest::readFile(keys.keyPath("Master", 2012)), before);
}

TEST_F(Cipher, EncryptionThatFailsLeavesTheKeyFileUnchanged)
{
    struct Case {
        const char *label;
        KeyDefect defect;
        int32_t offset;
        std::size_t cut; // bytes removed from the end of the file
        int code;
    };
    // Unlike decryption, encryption rejects an offset equal to lenkey. The 1100 data bytes exceed
    // the 1000-byte key, so each case must read to the end of the stream and wrap.
    const Case cases[] = {
        {"lenkey 0", KeyDefect::ZeroLength, 0, 0, -8},
        {"offset at the end of the key", KeyDefect::None, 1000, 0, -8},
        {"offset beyond the key", KeyDefect::None, 5000, 0, -8},
        {"negative offset", KeyDefect::None, -1, 0, -8},
        {"stream cut short before the wrap", KeyDefect::None, 900, 50, -1},
        {"stream cut short after the wrap", KeyDefect::None, 10, 1, -1},
        {"header cut short", KeyDefect::ShortHeader, 0, 0, -1},
    };
    for (const Case &c : cases) {
        KeySpec keySpec = key("alice");
        keySpec.offset = c.offset;
        const auto path = keys.add(keySpec, c.defect);
        // Rewrites the file without its last cut bytes; a cut of 0 leaves it as written.
        zeltest::writeFile(path, zeltest::readFile(path).substr(0, std::filesystem::file_size(path) - c.cut));
        const std::string before = zeltest::readFile(path);

        auto file = keyFile("alice");
        std::string block;
        EXPECT_EQ(crypto.Crypt(sampleData(1100), block, file), c.code) << c.label;
        // Even on failure the output holds 1324 bytes, the header size plus the 1100 data bytes.
        EXPECT_EQ(block.size(), 1324u) << c.label;
        EXPECT_EQ(zeltest::readFile(path), before) << c.label;
        EXPECT_EQ(file.IsOpend(), -2) << c.label;
    }

    auto missing = keyFile("nobody");
    std::string block;
    // A missing key file gives -1, and Crypt does not create it.
    EXPECT_EQ(crypto.Crypt("x", block, missing), -1);
    EXPECT_FALSE(std::filesystem::exists(keys.keyPath("nobody", 2012)));
}

TEST_F(Cipher, BlocksOfAnotherKeyVersionCannotBeDecrypted)
{
    // Crypt accepts a key whose version is bad and still returns 0; only UnCrypt refuses the
    // resulting block, with -6.
    keys.add(key("alice"), KeyDefect::BadVersion);
    auto file = keyFile("alice");
    std::string block, clear;
    ASSERT_EQ(crypto.Crypt("data", block, file), 0);
    EXPECT_EQ(crypto.UnCrypt(block, clear), -6);
}

TEST_F(Cipher, KeyCommentShowsTheHeaderOnDisk)
{
    KeySpec keySpec = key("Master");
    keySpec.nummessage = 57;
    keys.add(keySpec);
    auto file = keyFile("Master");
    std::string text;
    EXPECT_EQ(crypto.GetKeyComment(text, file), 0);
    EXPECT_EQ(text, "$ZELVARON initial, clef v1 Master.112 MID 57\n");

    std::string block;
    ASSERT_EQ(crypto.Crypt("abc", block, file), 0);
    EXPECT_EQ(crypto.GetKeyComment(text, file), 0);
    // The comment shows counter 58 after one Crypt, so it is read from the file on disk, not
    // cached.
    EXPECT_EQ(text, "$ZELVARON initial, clef v1 Master.112 MID 58\n");

    KeySpec unnamed = key("");
    unnamed.year = 2013;
    keys.add(unnamed);
    auto noName = keyFile("", 2013);
    text.clear();
    EXPECT_EQ(crypto.GetKeyComment(text, noName), 0);
    // An empty key name still returns 0 but gives the error text; a missing file gives the same
    // text with -1.
    EXPECT_EQ(text, "Erreur Clef\n");

    auto missing = keyFile("nobody");
    text.clear();
    EXPECT_EQ(crypto.GetKeyComment(text, missing), -1);
    EXPECT_EQ(text, "Erreur Clef\n");

    zelkit::TypKeyHeader header{};
    EXPECT_EQ(crypto.GetKeyKeyHeader(header, file), 0);
    EXPECT_EQ(header.nummessage, 58);
    // One Crypt of "abc" from offset 0 leaves the offset at 3 and the counter at 58.
    EXPECT_EQ(header.offset, 3);
}
