/*
 * Tests zelkit's in-memory text and raw encryption against a key folder holding the year's Master
 * key and a user key. crypterMem4 takes an envelope made of the converted text, the recipient
 * part, parameters and an identifier. It seals the envelope under the Master key, then under the
 * user key, and armours the result. decrypterMem4 and decrypterMem3 undo this. crypterbinaireMem2
 * and decrypterbinaireMem2 apply the same two layers to raw bytes without armour or envelope. The
 * tests peel layers and read key headers through KeyFolder to check offsets, counters and inner
 * bytes. They compare key files before and after calls to see when keys advance.
 */
#include "binascii.h"
#include "crypto.h"
#include "cryptinterface.h"
#include "key_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace zelkit;
using zeltest::KeyFolder;
using zeltest::KeySpec;

namespace {

constexpr int32_t kYear = 2012;
const std::string kUser = "drmartin";

// 4 March 2012, 05:06:07 local time.
std::tm marchTheFourth()
{
    std::tm when{};
    // tm_year counts from 1900, giving 112, the value the key comments show as Master.112.
    when.tm_year = kYear - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    return when;
}

// A key folder with the year's Master key and the user's key; short keys, so that long texts wrap their streams.
class TextCryptTest : public testing::Test
{
protected:
    TextCryptTest()
    {
        // Offset 990 in a 1000-byte key makes the Master stream wrap after 10 bytes; counter 56
        // becomes MID 57 on the first message.
        keys.add(KeySpec{.name = "Master", .year = kYear, .lenkey = 1000, .offset = 990, .nummessage = 56, .seed = 1});
        keys.add(KeySpec{.name = kUser, .year = kYear, .lenkey = 777, .offset = 5, .nummessage = 0, .seed = 2});
    }

    // Encrypts to one recipient at the fixed time; identifier, when given, receives the generated
    // message identifier.
    int encrypt(std::string_view text, std::string &armoured, std::string *identifier = nullptr,
                std::string_view param = "")
    {
        return crypterMem4(text, armoured, kUser, keys.folder(), "dr.dupont@exemple.fr", "", "", param, identifier,
                           marchTheFourth);
    }

    // Whole bytes of one key file, for before-and-after comparisons.
    std::string keyFile(std::string_view name) const { return zeltest::readFile(keys.keyPath(name, kYear)); }

    KeyFolder keys;
};

} // namespace

TEST_F(TextCryptTest, TextsComeBackAsTheNetworkCarriesThem)
{
    struct Case { const char *what; std::string text, arrives; };
    // CR LF and lone CR both arrive as LF, and the two bytes around x in the last group come back
    // as apostrophes, so arrives can differ from text.
    const Case cases[] = {
        {"empty", "", ""},
        {"lines", "Bonjour,\nCordialement\n", "Bonjour,\nCordialement\n"},
        {"CR LF and CR", "un\r\ndeux\rtrois\r\n", "un\ndeux\ntrois\n"},
        {"Windows-1252", "\x80 12 r\xE9gl\xE9s \x93ok\x94 \x91x\x92", "\x80 12 r\xE9gl\xE9s \x93ok\x94 'x'"},
        {"marker in the text", "voir #DESTBEGIN# ici", "voir #DESTBEGIN# ici"},
        {"longer than both keys", std::string(5000, 'z') + "\n", std::string(5000, 'z') + "\n"},
    };
    for (const auto &c : cases) {
        std::string armoured, identifier, clear, received;
        ASSERT_EQ(encrypt(c.text, armoured, &identifier), 0) << c.what;
        // Each generated identifier has 40 characters.
        EXPECT_EQ(identifier.size(), 40u) << c.what;
        // decrypterMem4 hands back the identifier it finds in the envelope, which must equal the
        // one produced by encryption.
        ASSERT_EQ(decrypterMem4(armoured, clear, keys.folder(), received), 0) << c.what;
        EXPECT_EQ(clear, c.arrives) << c.what;
        EXPECT_EQ(received, identifier) << c.what;
    }
}

TEST_F(TextCryptTest, ArmouredTextHasTheWireFormat)
{
    std::string armoured, identifier;
    // A byte outside ASCII, a CR LF and a parameter string, to see how each part of the envelope
    // is carried.
    ASSERT_EQ(encrypt("caf\xE9\r\nfin", armoured, &identifier, "#XBEGIN#1#XEND#"), 0);

    // Both comment lines show the counters after this encryption.
    const std::string head = "$ZELVARON initial, clef v1 Master.112 MID 57\n"
                             "$ZELVARON initial, clef v1 drmartin.112 MID 1\n\n#BINASCII1#\n";
    ASSERT_EQ(armoured.substr(0, head.size()), head);

    std::string payload;
    ASSERT_EQ(ASCIIToBin(armoured, payload), 0);
    // The first header in the payload is the user's, at its starting offset 5, so the user layer
    // is the outer one.
    const auto outer = zeltest::decodeKeyHeader(payload);
    EXPECT_EQ(outer.usedName(), kUser);
    EXPECT_EQ(outer.offset, 5);
    const std::string inner = keys.peel(payload);
    const auto innerHeader = zeltest::decodeKeyHeader(inner);
    EXPECT_EQ(innerHeader.usedName(), "Master");
    EXPECT_EQ(innerHeader.offset, 990);
    // The Master counter 56 has become 57 in the header of the block it sealed.
    EXPECT_EQ(innerHeader.nummessage, 57);

    // Mac OS Roman with CR line ends inside, the envelope after the text.
    const std::string envelope = "caf\x8E\rfin#DESTBEGIN#dr.dupont@exemple.fr,,#DESTEND##XBEGIN#1#XEND#"
                                 "#IDBEGIN#" + identifier + "#IDEND#";
    EXPECT_EQ(keys.peel(inner), envelope);

    // Each key file moves on by what it encrypted.
    const size_t n = envelope.size();
    // Master sealed the n-byte envelope from 990, wrapping past 1000; the user key sealed that
    // inner block, n plus its 224-byte header, from 5, modulo 777.
    EXPECT_EQ(keys.header("Master", kYear).offset, static_cast<int32_t>((990 + n) % 1000));
    EXPECT_EQ(keys.header(kUser, kYear).offset, static_cast<int32_t>((5 + n + 224) % 777));
    EXPECT_EQ(keys.header(kUser, kYear).nummessage, 1);
}

TEST_F(TextCryptTest, LongTextIsSealedAsOneEnvelope)
{
    // Longer than the pieces the text is sealed in, with CR LF pairs cut by the piece boundaries, a CR that ends the
    // text, and both keys wrapping many times.
    std::string text;
    for (const size_t boundary : {size_t(64) << 10, size_t(128) << 10}) {
        // Resizing to boundary - 1 before appending CR LF puts the CR as the last byte before each
        // 64 KiB and 128 KiB boundary and the LF as the first byte after it.
        text.resize(boundary - 1, 'a');
        text += "\r\n\xE9";
    }
    // A CR as the last byte of the text has no LF to pair with.
    text += "fin\r";
    std::string armoured, identifier, payload, clear, received;
    ASSERT_EQ(encrypt(text, armoured, &identifier), 0);
    ASSERT_EQ(ASCIIToBin(armoured, payload), 0);
    std::string envelope = text + "#DESTBEGIN#dr.dupont@exemple.fr,,#DESTEND##IDBEGIN#" + identifier + "#IDEND#";
    // Converts the expected envelope the way encryption converts the text before sealing it.
    TypUtils::FiltrerTexte(envelope);
    EXPECT_EQ(keys.peel(keys.peel(payload)), envelope);
    ASSERT_EQ(decrypterMem4(armoured, clear, keys.folder(), received), 0);
    // The final lone CR becomes one LF and keeps the size, so only the two pairs shorten the text.
    EXPECT_EQ(clear.size(), text.size() - 2) << "one LF fewer for each CR LF pair";
    EXPECT_EQ(received, identifier);
}

TEST_F(TextCryptTest, ArmouredTextGoesOutPieceByPieceAsItIsBuiltWhole)
{
    // 300 KiB of text, enough to be handed out in several pieces.
    const std::string text(300 << 10, 'x');
    const std::string master = keyFile("Master"), user = keyFile(kUser);
    // Puts both key files back as they were before the first encryption, so every run starts from
    // the same offsets and counters.
    const auto restoreKeys = [&] {
        zeltest::writeFile(keys.keyPath("Master", kYear), master);
        zeltest::writeFile(keys.keyPath(kUser, kYear), user);
    };
    std::string whole;
    ASSERT_EQ(encrypt(text, whole), 0);
    const std::string advancedMaster = keyFile("Master"), advancedUser = keyFile(kUser);

    restoreKeys();
    std::string pieces;
    int count = 0;
    const TextSink collect = [&](std::string_view piece) {
        pieces += piece;
        ++count;
        return true;
    };
    // Same call with a sink instead of a string: the pieces must join to the whole output, and the
    // keys must advance exactly as in the whole-string run.
    ASSERT_EQ(crypterMem4(text, collect, kUser, keys.folder(), "dr.dupont@exemple.fr", "", "", "", nullptr,
                          marchTheFourth),
              0);
    EXPECT_EQ(pieces, whole);
    // More than two calls shows the output was not handed over in one piece.
    EXPECT_GT(count, 2);
    EXPECT_EQ(keyFile("Master"), advancedMaster);
    EXPECT_EQ(keyFile(kUser), advancedUser);

    // A sink that cannot take a piece, the last one included: the work stops and no key file moves.
    for (const int refused : {2, count}) {
        restoreKeys();
        int taken = 0;
        // Returns false on call number refused: with 2, the first piece is taken and the second
        // refused; with count, only the last one is refused.
        const TextSink refuse = [&](std::string_view) { return ++taken < refused; };
        EXPECT_EQ(crypterMem4(text, refuse, kUser, keys.folder(), "", "", "", "", nullptr, marchTheFourth), -1);
        EXPECT_EQ(keyFile("Master"), master) << refused;
        EXPECT_EQ(keyFile(kUser), user) << refused;
    }
}

TEST_F(TextCryptTest, UserNamedAsTheNetworkKeyNeverReusesItsStream)
{
    // One key file for both layers: the outer block's stream starts where the inner one's ends.
    std::string armoured, payload, clear, identifier;
    ASSERT_EQ(crypterMem4("texte", armoured, "Master", keys.folder(), "", "", "", "", nullptr, marchTheFourth), 0);
    ASSERT_EQ(ASCIIToBin(armoured, payload), 0);
    // n is 27: the five-byte text plus the empty recipient part.
    const size_t n = std::string_view("texte#DESTBEGIN#,,#DESTEND#").size();
    const auto outer = zeltest::decodeKeyHeader(payload);
    const auto inner = zeltest::decodeKeyHeader(keys.peel(payload));
    EXPECT_EQ(inner.offset, 990);
    EXPECT_EQ(inner.nummessage, 57);
    // The outer block starts where the inner one stopped: (990 + 27) % 1000 = 17, with the next
    // counter, 58.
    EXPECT_EQ(outer.offset, static_cast<int32_t>((990 + n) % 1000));
    EXPECT_EQ(outer.nummessage, 58);
    // The key has run 27 bytes for the inner layer, then 27 + 224 for the outer: (990 + 54 + 224)
    // % 1000 = 268.
    EXPECT_EQ(keys.header("Master", kYear).offset, static_cast<int32_t>((990 + 2 * n + 224) % 1000));
    EXPECT_EQ(keys.header("Master", kYear).nummessage, 58);
    EXPECT_EQ(armoured.substr(0, armoured.find("\n\n")),
              "$ZELVARON initial, clef v1 Master.112 MID 57\n$ZELVARON initial, clef v1 Master.112 MID 58");
    ASSERT_EQ(decrypterMem4(armoured, clear, keys.folder(), identifier), 0);
    EXPECT_EQ(clear, "texte");
}

TEST_F(TextCryptTest, IdentifierDependsOnEnvelopeAndSecond)
{
    std::string armoured, first, second, other;
    ASSERT_EQ(encrypt("même texte", armoured, &first), 0);
    ASSERT_EQ(encrypt("même texte", armoured, &second), 0);
    ASSERT_EQ(encrypt("autre texte", armoured, &other), 0);
    // Same text, recipients and fixed clock give the same identifier; a different text gives a
    // different one.
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    const TypUtilsUnix utils(marchTheFourth);
    // The identifier is GetNewMessageID of the envelope without its identifier part, at the fixed
    // time.
    EXPECT_EQ(first, utils.GetNewMessageID("même texte#DESTBEGIN#dr.dupont@exemple.fr,,#DESTEND#"));
}

TEST_F(TextCryptTest, EmptyTextWithoutIdentifierStillMakesAnEnvelope)
{
    std::string armoured, clear, tail;
    // Empty text with no identifier requested still seals the recipient part.
    ASSERT_EQ(crypterMem4("", armoured, kUser, keys.folder(), "", "", "", "", nullptr, marchTheFourth), 0);
    // decrypterMem3 returns the tail after the text, here just the recipient part.
    ASSERT_EQ(decrypterMem3(armoured, clear, keys.folder(), tail), 0);
    EXPECT_EQ(clear, "");
    EXPECT_EQ(tail, "#DESTBEGIN#,,#DESTEND#");
}

TEST_F(TextCryptTest, IdentifierParameterOfAReceivedText)
{
    // A peer may send any parameters: the "#ID" value is handed back up to 249 characters.
    struct Case { std::string param, identifier; };
    // An identifier of 249 characters comes back whole, one of 250 comes back empty, and no
    // parameter gives none.
    const Case cases[] = {
        {"", ""},
        {"#IDBEGIN#" + std::string(249, 'A') + "#IDEND#", std::string(249, 'A')},
        {"#IDBEGIN#" + std::string(250, 'A') + "#IDEND#", ""},
    };
    for (const auto &c : cases) {
        // identifier starts as "old" to show that decryption replaces it, also when no identifier
        // is found.
        std::string armoured, clear, identifier = "old";
        ASSERT_EQ(encrypt("texte", armoured, nullptr, c.param), 0);
        ASSERT_EQ(decrypterMem4(armoured, clear, keys.folder(), identifier), 0);
        EXPECT_EQ(clear, "texte");
        EXPECT_EQ(identifier, c.identifier);
    }
}

TEST_F(TextCryptTest, ReceivedTextWithoutEnvelopeIsWholeText)
{
    std::string block, armoured, clear, identifier;
    // Builds a two-layer block with no envelope and armours it by hand; decryption takes all of it
    // as text and turns the CR into LF.
    ASSERT_EQ(crypterbinaireMem2("sans enveloppe\r", block, kUser, keys.folder(), false, marchTheFourth), 0);
    BinToASCII(block, armoured);
    ASSERT_EQ(decrypterMem4(armoured, clear, keys.folder(), identifier), 0);
    EXPECT_EQ(clear, "sans enveloppe\n");
    EXPECT_EQ(identifier, "");
}

TEST_F(TextCryptTest, AnyTwoNestedBlocksOfKnownKeysDecrypt)
{
    // The network names no order of keys: here the user's key is inside and the Master key outside.
    const TypUtilsUnix utils(marchTheFourth);
    const TypCrypto crypto(utils);
    TypFileRefUnix master(keys.keyPath("Master", kYear).string());
    TypFileRefUnix user(keys.keyPath(kUser, kYear).string());
    std::string inner, outer, armoured, clear, identifier;
    ASSERT_EQ(crypto.Crypt("inverse\r#DESTBEGIN#,,#DESTEND#", inner, user), 0);
    ASSERT_EQ(crypto.Crypt(inner, outer, master), 0);
    BinToASCII(outer, armoured);
    ASSERT_EQ(decrypterMem4(armoured, clear, keys.folder(), identifier), 0);
    EXPECT_EQ(clear, "inverse\n");
}

TEST_F(TextCryptTest, MissingKeyOfTheYearChangesNoKeyFile)
{
    // Each run uses a folder holding only one of the two keys for the year.
    for (const char *missing : {"Master", "drmartin"}) {
        KeyFolder folder;
        const std::string present = missing == std::string("Master") ? kUser : "Master";
        folder.add(KeySpec{.name = present, .year = kYear});
        const std::string before = zeltest::readFile(folder.keyPath(present, kYear));
        std::string armoured = "old", identifier = "old", block = "old";
        // Both functions fail with -43 and clear armoured, identifier and block, though these came
        // in as "old".
        EXPECT_EQ(crypterMem4("x", armoured, kUser, folder.folder(), "", "", "", "", &identifier, marchTheFourth),
                  -43)
            << missing;
        EXPECT_EQ(crypterbinaireMem2("x", block, kUser, folder.folder(), false, marchTheFourth), -43) << missing;
        EXPECT_EQ(armoured, "");
        EXPECT_EQ(identifier, "");
        EXPECT_EQ(block, "");
        // The key that was present keeps its bytes, so a missing partner key moves neither key.
        EXPECT_EQ(zeltest::readFile(folder.keyPath(present, kYear)), before) << missing;
    }
}

TEST_F(TextCryptTest, UnusableUserKeyLeavesBothKeyFilesAsTheyWere)
{
    // "../Clefs/drmartin" names the user's real key file through the folder above: a name is never a path.
    struct Case { const char *what; std::string user; zeltest::KeyDefect defect; int32_t offset; int status; };
    // Offset 777 equals the user key's length; the last four cases are names that are not plain
    // names, or are too long, and are refused with -43.
    const Case cases[] = {
        {"key without a stream", kUser, zeltest::KeyDefect::ZeroLength, 0, -8},
        {"offset beyond the key", kUser, zeltest::KeyDefect::None, 777, -8},
        {"name through the folder above", "../Clefs/" + kUser, zeltest::KeyDefect::None, 5, -43},
        {"name with a blank", "dr martin", zeltest::KeyDefect::None, 5, -43},
        {"empty name", "", zeltest::KeyDefect::None, 5, -43},
        {"name of 41 characters", std::string(41, 'a'), zeltest::KeyDefect::None, 5, -43},
    };
    for (const auto &c : cases) {
        // Rewrites the user key for each case with that case's defect or offset.
        keys.add(KeySpec{.name = kUser, .year = kYear, .lenkey = 777, .offset = c.offset, .seed = 2}, c.defect);
        const std::string master = keyFile("Master"), user = keyFile(kUser);
        std::string armoured, block;
        EXPECT_EQ(crypterMem4("x", armoured, c.user, keys.folder(), "", "", "", "", nullptr, marchTheFourth),
                  c.status)
            << c.what;
        EXPECT_EQ(crypterbinaireMem2("x", block, c.user, keys.folder(), false, marchTheFourth), c.status) << c.what;
        EXPECT_EQ(keyFile("Master"), master) << c.what;
        EXPECT_EQ(keyFile(kUser), user) << c.what;
    }
}

TEST_F(TextCryptTest, KeysOfAnotherYearAreNotUsed)
{
    std::string armoured;
    std::tm nextYear = marchTheFourth();
    ++nextYear.tm_year;
    // The clock is moved to 2013, a year with no keys in the folder.
    EXPECT_EQ(crypterMem4("x", armoured, kUser, keys.folder(), "", "", "", "", nullptr, [&] { return nextYear; }),
              -43);
}

TEST_F(TextCryptTest, DamagedOrForeignMessagesGiveTheirCodes)
{
    std::string armoured;
    ASSERT_EQ(encrypt("Bonjour", armoured), 0);
    std::string payload;
    ASSERT_EQ(ASCIIToBin(armoured, payload), 0);
    // Re-armours altered payload bytes for the decryption cases.
    const auto rearmour = [](const std::string &bytes) {
        std::string text;
        BinToASCII(bytes, text);
        return text;
    };
    // Writes value big-endian into the four payload bytes starting at at, inside the outer key
    // header.
    const auto withHeaderWord = [&](size_t at, uint32_t value) {
        std::string bytes = payload;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
        return rearmour(bytes);
    };
    std::string changed = armoured;
    // Past the 11-character marker and its newline by 8 characters; swapping A and B changes
    // exactly one armoured character.
    char &firstData = changed[changed.find("#BINASCII1#") + 12 + 8];
    firstData = firstData == 'A' ? 'B' : 'A';

    struct Case { const char *what; std::string text; int status; };
    // 223 bytes is one short of a key header; 324 bytes leaves an inner block of 100, also shorter
    // than a header; offset 778 lies past the 777-byte user key.
    const Case cases[] = {
        {"no armour", "Bonjour", -4},
        {"truncated armour", armoured.substr(0, armoured.size() - 40), -4},
        {"one character changed", changed, -3},
        {"payload shorter than a key header", rearmour(payload.substr(0, 223)), -4},
        {"inner block shorter than a key header", rearmour(payload.substr(0, 224 + 100)), -4},
        {"key version 2", withHeaderWord(0, 2), -6},
        {"offset beyond the key", withHeaderWord(92, 778), -8},
        {"key of another year", withHeaderWord(4, 2013), -5},
    };
    for (const auto &c : cases) {
        // clear and identifier start as "old"; each failure must leave them empty.
        std::string clear = "old", identifier = "old";
        EXPECT_EQ(decrypterMem4(c.text, clear, keys.folder(), identifier), c.status) << c.what;
        EXPECT_EQ(clear, "") << c.what;
        EXPECT_EQ(identifier, "") << c.what;
    }

    // Keys the recipient does not have: the sender's, then the Master key.
    std::filesystem::remove(keys.keyPath(kUser, kYear));
    std::string clear, identifier;
    EXPECT_EQ(decrypterMem4(armoured, clear, keys.folder(), identifier), -5);
    keys.add(KeySpec{.name = kUser, .year = kYear, .lenkey = 777, .seed = 2});
    std::filesystem::remove(keys.keyPath("Master", kYear));
    EXPECT_EQ(decrypterMem4(armoured, clear, keys.folder(), identifier), -5);
}

TEST_F(TextCryptTest, DecryptionChangesNoKeyFile)
{
    std::string armoured, clear, identifier;
    ASSERT_EQ(encrypt("Bonjour", armoured), 0);
    const std::string master = keyFile("Master"), user = keyFile(kUser);
    // Decrypting twice succeeds both times and leaves the key files as encryption left them.
    ASSERT_EQ(decrypterMem4(armoured, clear, keys.folder(), identifier), 0);
    ASSERT_EQ(decrypterMem4(armoured, clear, keys.folder(), identifier), 0);
    EXPECT_EQ(clear, "Bonjour");
    EXPECT_EQ(keyFile("Master"), master);
    EXPECT_EQ(keyFile(kUser), user);
}

TEST_F(TextCryptTest, RawBytesGoThroughBothLayersUnchanged)
{
    std::string data;
    // Every byte value three times, 768 bytes.
    for (int i = 0; i < 3 * 256; ++i)
        data += static_cast<char>(i);
    std::string block, back = "old";
    ASSERT_EQ(crypterbinaireMem2(data, block, kUser, keys.folder(), false, marchTheFourth), 0);
    // 768 bytes plus one 224-byte key header per layer.
    EXPECT_EQ(block.size(), data.size() + 448);
    EXPECT_EQ(keys.peel(keys.peel(block)), data);
    ASSERT_EQ(decrypterbinaireMem2(block, back, keys.folder(), false), 0);
    EXPECT_EQ(back, data);

    // A 300-byte prefix leaves an inner block of 76 bytes, less than a key header, so decryption
    // gives -4 and clears back.
    EXPECT_EQ(decrypterbinaireMem2(block.substr(0, 300), back, keys.folder(), false), -4);
    EXPECT_EQ(back, "");
}

TEST_F(TextCryptTest, VerboseModeReportsEachLayer)
{
    std::string block, back;
    testing::internal::CaptureStdout();
    ASSERT_EQ(crypterbinaireMem2("abc", block, kUser, keys.folder(), true, marchTheFourth), 0);
    ASSERT_EQ(decrypterbinaireMem2(block, back, keys.folder(), true), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Encrypting 3 bytes gives 3 + 224 = 227 after the Master layer and 227 + 224 = 451 after the
    // user layer; decryption reports the sizes back down to 3.
    const std::string expected =
        "Master Key: " + keys.keyPath("Master", kYear).string() + "\n"
        "Crypt datalen2: 227\n"
        "GetKeyComment: $ZELVARON initial, clef v1 Master.112 MID 57\n\n"
        "User Key: " + keys.keyPath(kUser, kYear).string() + "\n"
        "Crypt datalen: 451\n"
        "GetKeyComment: $ZELVARON initial, clef v1 drmartin.112 MID 1\n\n"
        "End of encoding process\n"
        "ZELVARON DECRYPTAGE - v1.01 - Korvex\n"
        "UnCrypt datalen2: 227\n"
        "UnCrypt datalen: 3\n";
    EXPECT_EQ(out, expected);
}
