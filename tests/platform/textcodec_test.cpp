/*
 * Checks textcodec's single-byte encodings against two outside references: the iconv command for a
 * French sample in both directions, and QStringDecoder for all 256 byte values. It also checks
 * that Latin-1 round-trips every byte, that characters an encoding cannot hold become '?', and
 * that charsets are found by name.
 */
#include "platform/textcodec.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringDecoder>

namespace {

// iconv is the oracle: what it makes of the same UTF-8 text.
QByteArray iconvFromUtf8(const QString &text, const char *target)
{
    // iconv reads the UTF-8 text on stdin and writes the converted bytes to stdout; closing the
    // write channel ends its input so it can finish.
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                          QString::fromLatin1(target)});
    iconv.write(text.toUtf8());
    iconv.closeWriteChannel();
    iconv.waitForFinished();
    return iconv.readAllStandardOutput();
}

// Accented letters, œ, typographic quotes, guillemets, € and an em dash take both encodings beyond
// ASCII, and CR LF checks that line ends pass through.
const QString kFrench = QStringLiteral("Cœur à l’écoute : « Hélène », Müller, ça coûte 5 € — fin.\r\n");

} // namespace

TEST(TextCodec, Windows1252AndMacRomanMatchIconvBothWays)
{
    const struct {
        TextEncoding encoding;
        const char *iconvName;
    } cases[] = {{TextEncoding::Windows1252, "WINDOWS-1252"}, {TextEncoding::MacRoman, "MACINTOSH"}};
    for (const auto &c : cases) {
        const QByteArray expected = iconvFromUtf8(kFrench, c.iconvName);
        // An empty result means iconv did not run or rejected the name, which would make the
        // comparisons meaningless.
        ASSERT_FALSE(expected.isEmpty()) << c.iconvName;
        EXPECT_EQ(textcodec::encode(kFrench, c.encoding), expected) << c.iconvName;
        EXPECT_EQ(textcodec::decode(expected, c.encoding), kFrench) << c.iconvName;
    }
}

TEST(TextCodec, EveryByteDecodesAsTheConverterDecodesAWholeText)
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(static_cast<char>(byte));
    const struct {
        TextEncoding encoding;
        const char *name;
    } cases[] = {{TextEncoding::Windows1252, "windows-1252"}, {TextEncoding::MacRoman, "macintosh"}};
    for (const auto &c : cases) {
        QStringDecoder converter(c.name);
        ASSERT_TRUE(converter.isValid()) << c.name;
        // All 256 bytes decoded in one call must match the Qt converter of the same name.
        EXPECT_EQ(textcodec::decode(all, c.encoding), converter.decode(all)) << c.name;
    }
}

TEST(TextCodec, Latin1RoundTripsEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // Latin-1 maps each byte to the code point of the same value, so decoding then encoding must
    // return the bytes unchanged.
    EXPECT_EQ(textcodec::encode(textcodec::decode(all, TextEncoding::Latin1), TextEncoding::Latin1), all);
}

TEST(TextCodec, UnmappableCharactersBecomeQuestionMarks)
{
    const QString text = QStringLiteral("a中b😀c");
    for (TextEncoding e : {TextEncoding::Windows1252, TextEncoding::MacRoman, TextEncoding::Latin1})
        EXPECT_EQ(textcodec::encode(text, e), QByteArray("a?b?c")) << int(e);
}

TEST(TextCodec, NamedCharsetsAreFoundByTheirInternetNames)
{
    EXPECT_EQ(textcodec::decodeNamed("caf\xe9", "iso-8859-1"), QStringLiteral("café"));
    EXPECT_EQ(textcodec::decodeNamed("caf\xc3\xa9", "UTF-8"), QStringLiteral("café"));
    EXPECT_EQ(textcodec::decodeNamed("\x80", "windows-1252"), QStringLiteral("€"));
    // An unknown or empty name gives nullopt rather than some default decoding.
    EXPECT_EQ(textcodec::decodeNamed("x", "no-such-charset"), std::nullopt);
    EXPECT_EQ(textcodec::decodeNamed("x", ""), std::nullopt);
}
