/*
 * Tests the MIME decoders in zelkit::mime: Base64, quoted-printable in body and encoded-word form,
 * UTF-8 to Windows-1252 conversion, and the attachment-name charset helpers. Small cases are rows
 * of one parameterised test, and each row carries its decoder as a plain function pointer. Two
 * randomized tests go further. One compares the UTF-8 converter with Python's codecs on generated
 * byte strings. The other checks that the sink-based piecewise decoders, fed large inputs, emit
 * pieces that join into exactly the whole-string result.
 */
#include "mimeCharsets.h"
#include "mimeTransferDecoding.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using zelkit::mime::BrevanneConvertUTF8ToPC;
using zelkit::mime::Convert7bitsToWin;
using zelkit::mime::Decode64;

using Decoder = std::string (*)(std::string_view);

// Adapts a decoder to the one-argument Decoder signature, so every case row can hold a plain
// function pointer.
std::string base64(std::string_view in)
{
    return Decode64(in);
}

std::string quotedPrintable(std::string_view in)
{
    return Convert7bitsToWin(in);
}

// Same decoder as the body form, but with the encoded-word flag set. This is the only thing that
// turns a literal underscore into a blank.
std::string qWord(std::string_view in)
{
    return Convert7bitsToWin(in, true);
}

// The name becomes the generated test's suffix through the lambda given to
// INSTANTIATE_TEST_SUITE_P, so it must be a valid identifier and unique within its suite.
struct DecodeCase {
    std::string name;
    Decoder decode;
    std::string input;
    std::string expected;
};

class Decoders : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(Decoders, Decode)
{
    EXPECT_EQ(GetParam().decode(GetParam().input), GetParam().expected);
}

// Traces: "QUJDQQ" is one full group giving ABC plus two leftover characters giving A. In
// LineEndsAndJunk, CR, LF, tab, "*" and "!" are skipped, which leaves "QUJDRA==", giving ABCD. In
// PaddedChunksRunOn, decoding goes on after padding: "QQ==" gives A, then "QUI=" gives AB.
INSTANTIATE_TEST_SUITE_P(Base64, Decoders,
    ::testing::Values(DecodeCase { "FullGroup", base64, "QUJD", "ABC" },
        DecodeCase { "OnePadded", base64, "QUI=", "AB" }, DecodeCase { "TwoPadded", base64, "QQ==", "A" },
        // The last one or two bytes of an unpadded body are kept, not dropped.
        DecodeCase { "UnpaddedTail", base64, "QUJDQQ", "ABCA" },
        DecodeCase { "LineEndsAndJunk", base64, "QU\r\nJ\tD*!\r\nRA==\r\n", "ABCD" },
        DecodeCase { "PaddedChunksRunOn", base64, "QQ==QUI=", "AAB" },
        DecodeCase { "AllBytes", base64, "AP8A/w==", std::string("\0\xFF\0\xFF", 4) },
        DecodeCase { "Empty", base64, "", "" }),
    [](const auto &info) { return info.param.name; });

// An "=" followed by non-hex characters, or by too few characters, is copied unchanged. A lone "="
// at the very end is dropped instead. In a word, "=5F" still yields an underscore, because only a
// literal "_" becomes a blank.
INSTANTIATE_TEST_SUITE_P(QuotedPrintable, Decoders,
    ::testing::Values(DecodeCase { "UpperHex", quotedPrintable, "caf=E9", "caf\xE9" },
        DecodeCase { "LowerHex", quotedPrintable, "caf=e9 cr=e8me", "caf\xE9 cr\xE8me" },
        DecodeCase { "SoftBreakCrLf", quotedPrintable, "long=\r\nline\r\nnext", "longline\r\nnext" },
        DecodeCase { "SoftBreakLf", quotedPrintable, "long=\nline", "longline" },
        DecodeCase { "EqualsSign", quotedPrintable, "a =3D b", "a = b" },
        DecodeCase { "MalformedEscapeKept", quotedPrintable, "x=G1 and =4", "x=G1 and =4" },
        DecodeCase { "EscapeAtEnd", quotedPrintable, "ends with =41", "ends with A" },
        DecodeCase { "CutEscapeDropped", quotedPrintable, "cut =", "cut " },
        DecodeCase { "UnderscoreStaysInBody", quotedPrintable, "a_b", "a_b" },
        DecodeCase { "UnderscoreIsBlankInWords", qWord, "Caf=E9_cr=E8me=5F", "Caf\xE9 cr\xE8me_" }),
    [](const auto &info) { return info.param.name; });

// Each ill-formed unit yields its own "?". A lone continuation byte gives one, an overlong pair
// gives two, and a surrogate gives three. A truncated or interrupted sequence gives one "?",
// followed by any byte that cut it short. Signs with no Windows-1252 form are spelled in ASCII,
// such as ">=" and "->".
INSTANTIATE_TEST_SUITE_P(Utf8ToWindows1252, Decoders,
    ::testing::Values(DecodeCase { "Ascii", BrevanneConvertUTF8ToPC, "Bonjour\r\n", "Bonjour\r\n" },
        DecodeCase {
            "UpperCaseAccents", BrevanneConvertUTF8ToPC, "\xC3\x89tat \xC3\x80 \xC3\x87", "\xC9tat \xC0 \xC7" },
        DecodeCase { "AeAndOe", BrevanneConvertUTF8ToPC, "\xC3\xA6 \xC3\x86 \xC5\x93 \xC5\x92", "\xE6 \xC6 \x9C \x8C" },
        DecodeCase {
            "ThreeByteSequences", BrevanneConvertUTF8ToPC, "\xE2\x82\xAC \xE2\x80\x99 \xE2\x80\xA6", "\x80 \x92 \x85" },
        DecodeCase { "MedicalSignsInPlainForm", BrevanneConvertUTF8ToPC,
            "\xE2\x89\xA5 7 \xE2\x89\xA4 2 \xCE\xBCg \xE2\x86\x92 \xE2\x88\x92" "1 \xE2\x89\xA0", ">= 7 <= 2 \xB5g -> -1 <>" },
        DecodeCase { "OutsideWindows1252", BrevanneConvertUTF8ToPC, "\xE6\xBC\xA2 \xF0\x9F\x99\x82 \xC2\x81", "? ? ?" },
        DecodeCase { "TruncatedSequence", BrevanneConvertUTF8ToPC, "a\xE2\x82", "a?" },
        DecodeCase { "LoneContinuation", BrevanneConvertUTF8ToPC, "\x80z", "?z" },
        DecodeCase { "Overlong", BrevanneConvertUTF8ToPC, "\xC0\xAF", "??" },
        DecodeCase { "Surrogate", BrevanneConvertUTF8ToPC, "\xED\xA0\x80", "???" },
        DecodeCase { "InterruptedSequence", BrevanneConvertUTF8ToPC,
            "\xF0\x9F\x99"
            "A",
            "?A" }),
    [](const auto &info) { return info.param.name; });

// Python's codecs decide the same for arbitrary bytes: ill-formed UTF-8 and characters that Windows-1252 lacks
// each give one "?".
TEST(Utf8ToWindows1252, AgreesWithPythonOnRandomBytes)
{
    // A fixed seed gives the same 300 samples on every run, so any disagreement can be reproduced.
    std::mt19937 random(20090303);
    // ASCII pieces are mixed with single high bytes. Joined at random, they give well-formed and
    // ill-formed UTF-8 alike.
    const std::string fragments[] = { "a", " ", "\xC3", "\xA9", "\x89", "\xC5", "\x93", "\xE2", "\x82", "\xAC", "\xF0",
        "\x9F", "\xED", "\xA0", "\xC0", "\xFF", "\xE0", "\xF4", "\x90" };
    std::vector<std::string> samples;
    for (int i = 0; i < 300; ++i) {
        std::string sample;
        // n counts down from the drawn 0..11 to 0 inclusive, so each sample holds 1 to 12
        // fragments.
        for (int n = random() % 12; n >= 0; --n)
            sample += fragments[random() % std::size(fragments)];
        samples.push_back(sample);
    }
    zeltest::TempDir dir;
    std::string input;
    // No fragment contains LF, so LF-joined samples split back exactly on the Python side. There,
    // [:-1] drops the empty piece after the last LF.
    for (const std::string &sample : samples)
        input += sample + '\n';
    zeltest::writeFile(dir.path() / "in", input);
    // Python decodes each line with 'replace' and encodes it to cp1252 with 'replace'. This is the
    // one-"?"-per-fault rule the converter must match byte for byte.
    const std::string command = "/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write(b''.join("
                                "l.decode('utf-8', 'replace').encode('cp1252', 'replace') + b'\\n' "
                                "for l in open(sys.argv[1], 'rb').read().split(b'\\n')[:-1]))\" "
        + (dir.path() / "in").string() + " > " + (dir.path() / "out").string();
    // The test stops here if python3 is missing or the script fails, because the comparison below
    // would be meaningless.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string expected = zeltest::readFile(dir.path() / "out");
    std::string actual;
    for (const std::string &sample : samples)
        actual += BrevanneConvertUTF8ToPC(sample) + '\n';
    EXPECT_EQ(actual, expected);
}

TEST(AttachmentNameCharsets, LatinNamesBecomeUtf8)
{
    // isValidUtf8 accepts the two-byte sequences and rejects the same letters as single Latin
    // bytes.
    EXPECT_TRUE(zelkit::mime::isValidUtf8("r\xC3\xA9sum\xC3\xA9.pdf"));
    EXPECT_FALSE(zelkit::mime::isValidUtf8("r\xE9sum\xE9.pdf"));
    // windows1252ToUtf8 maps every byte above 0x7F to a multi-byte sequence. Here that includes
    // one from the 0x80–0x9F range, which becomes three bytes.
    EXPECT_EQ(zelkit::mime::windows1252ToUtf8("r\xE9sum\xE9 \x80.pdf"), "r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC.pdf");
}

// Large bodies are decoded in pieces straight into their files: the pieces must join into exactly the bytes of the
// whole decoding, wherever a piece ends (inside a Base64 group, next to an escape, a soft line break, padding or a
// run of "="), and a sink that refuses a piece ends the decoding.
TEST(PiecewiseDecoding, PiecesJoinIntoTheWholeDecoding)
{
    std::mt19937 random(1848);
    const std::string base64Chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string qpChars = "=AF09af\r\n x";
    for (int round = 0; round < 20; ++round) {
        std::string b64, qp;
        // 600 << 10 is 614,400 bytes, plus up to 4,095 more. That is large enough that each
        // piecewise decoder must emit more than one piece, which is checked below.
        const size_t size = (600u << 10) + static_cast<size_t>(random() % 4096);
        while (b64.size() < size) {
            const unsigned pick = random() % 100;
            // Per step, about 2% add one to three "=", 2% a CRLF and 1% a stray "*". Piece ends
            // therefore land beside padding, line ends and junk.
            b64 += pick < 2 ? std::string(1 + random() % 3, '=') : pick < 4 ? "\r\n" : pick < 5 ? "*" : "";
            b64 += base64Chars[random() % 64];
        }
        while (qp.size() < size)
            qp += random() % 500 == 0 ? std::string(random() % 40, '=') : std::string(1, qpChars[random() % qpChars.size()]);
        // The unary + turns the captureless lambda into a function pointer, so both tuples have
        // the same type for the braced list. The lambda is needed because Convert7bitsToWin takes
        // a second argument.
        for (const auto &[whole, piecewise, input] :
             { std::tuple { &Decode64, &zelkit::mime::Decode64To, b64 },
               std::tuple { +[](std::string_view in) { return Convert7bitsToWin(in); }, &zelkit::mime::Convert7bitsToWinTo,
                            qp } }) {
            std::string joined;
            int pieces = 0;
            // The sink returns true to accept a piece. The piecewise call reports true once every
            // piece has been accepted.
            EXPECT_TRUE(piecewise(input, [&](std::string_view piece) {
                ++pieces;
                joined += piece;
                return true;
            }));
            EXPECT_GT(pieces, 1);
            ASSERT_TRUE(joined == whole(input)) << "round " << round; // not printed: hundreds of KiB
            // A sink that refuses the first piece must stop the decoding, and the call must then
            // return false.
            EXPECT_FALSE(piecewise(input, [](std::string_view) { return false; }));
        }
    }
}
