/*
 * Round-trips Windows-1252 text through RBCrypterMem4 and RBDecrypterMem4 with keys made by
 * zeltest::KeyFolder, and checks that failures clear both outputs. It also compares both values
 * reported by RBGetCRC32 with zlib's CRC-32 of the key stream. Encryption is given both a Master
 * key and a user key, and the identifier it returns must match the one that decryption recovers.
 */
#include "platform/zelvaron.h"
#include "platform/testing/zelkit_plugin.h"

#include "key_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QRegularExpression>

namespace {

QByteArray bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

} // namespace

TEST(ZelvaronCipher, TextEncryptedThroughSlotZeroDecryptsThroughSlotOne)
{
    zeltest::KeyFolder sender;
    // Keys are made for this year and next, so a run that crosses New Year still finds the current
    // year's keys.
    sender.addForThisYearAndNext({.name = "Master", .lenkey = 65536, .seed = 1});
    sender.addForThisYearAndNext({.name = "cabinet", .lenkey = 65536, .seed = 2});
    const QByteArray text = "Bonjour,\nr\xE9sultats ci-dessous.\n"; // Windows-1252, as the client sends it

    QByteArray armoured;
    QByteArray id;
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBCrypterMem4(text, armoured, "cabinet", bytes(sender.folder()),
                                                          "confrere", "", id),
              0);
    // The armoured text opens with a header that names the Master key.
    EXPECT_TRUE(armoured.startsWith("$ZELVARON initial, clef v1 Master."));
    // The identifier must be exactly 40 upper-case hexadecimal digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{40}$")).match(QString::fromLatin1(id)).hasMatch());

    // The output starts non-empty so the test can see it replaced rather than appended to.
    QByteArray clear = "previous";
    QByteArray receivedId;
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBDecrypterMem4(armoured, clear, bytes(sender.folder()), receivedId), 0);
    EXPECT_EQ(clear, text);
    EXPECT_EQ(receivedId, id);
}

TEST(ZelvaronCipher, FailuresLeaveBothResultsEmpty)
{
    // With a key folder holding no keys, encryption fails with -43, and a text without an
    // encrypted block fails decryption with -4.
    zeltest::KeyFolder empty;
    QByteArray result = "previous";
    QByteArray id = "previous";
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBCrypterMem4("texte", result, "cabinet", bytes(empty.folder()), "x", "",
                                                          id),
              -43);
    EXPECT_EQ(result, "");
    EXPECT_EQ(id, "");

    result = id = "previous";
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBDecrypterMem4("pas de bloc chiffré", result, bytes(empty.folder()), id),
              -4);
    EXPECT_EQ(result, "");
    EXPECT_EQ(id, "");
}

TEST(ZelvaronCipher, GetCRC32ReportsTheStoredAndTheComputedCrcAsSignedIntegers)
{
    zeltest::KeyFolder keys;
    bool sawHighCrc = false;
    // Eight seeds make eight keys, and at least one of their CRCs must have the top bit set. The
    // cast to int32_t then yields a negative number, so signed reporting is really exercised.
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const std::string name = "cle" + std::to_string(seed);
        keys.add({.name = name, .year = 2012, .lenkey = 1000, .seed = seed});
        const std::string stream = keys.stream(name, 2012);
        // This is zlib's CRC-32 of the whole key stream, starting from 0.
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(stream.data()), static_cast<uInt>(stream.size()));
        sawHighCrc = sawHighCrc || crc >= 0x80000000u;

        int32_t stored = 1;
        int32_t found = 1;
        EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBGetCRC32(bytes(name), bytes(keys.folder()), 2012, stored, found), 0);
        EXPECT_EQ(stored, static_cast<int32_t>(crc));
        EXPECT_EQ(found, static_cast<int32_t>(crc));
    }
    EXPECT_TRUE(sawHighCrc);

    // A wrong stored CRC is reported, not judged; a missing file gives -1 and zeros.
    keys.add({.name = "abimee", .year = 2012, .lenkey = 1000}, zeltest::KeyDefect::WrongCrc);
    int32_t stored = 1;
    int32_t found = 1;
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBGetCRC32("abimee", bytes(keys.folder()), 2012, stored, found), 0);
    EXPECT_NE(stored, found);
    // Both outputs start at 1, so the zeros show they were actually written.
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBGetCRC32("absente", bytes(keys.folder()), 0, stored, found), -1);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(found, 0);
}
