/*
 * Checks ZelvaronClass helpers against known outputs: SHA-1 digests, hexadecimal to decimal with a
 * mod-97 key, the two default installation folders, and the user key of the year in a Clefs
 * folder. It also covers splitting MIME messages into body and attachment files, and decoding
 * encoded words in headers. Most outputs start as "previous", so each test checks that the result
 * replaces what was there.
 */
#include "platform/zelvaron.h"
#include "platform/testing/zelkit_plugin.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDate>

#include <filesystem>

TEST(ZelvaronMethods, Sha1GivesTheStandardDigestsInUpperCaseHexadecimal)
{
    // The cases include the empty string, a 56-byte message that padding pushes into a second
    // 64-byte block, and a million bytes.
    const struct
    {
        QByteArray data;
        QByteArray digest;
    } cases[] = {
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {QByteArray(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
        // A string ends at its first NUL byte.
        {QByteArray("abc\0def", 7), "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    };
    for (const auto &c : cases) {
        QByteArray digest = "previous";
        ZelvaronClass(zelkitPlugin()).RBSha1(c.data, digest);
        // On failure, the message prints at most the first 60 bytes of the input.
        EXPECT_EQ(digest, c.digest) << c.data.left(60).constData();
    }
}

// The key is 97 minus the value mod 97, so a multiple of 97 gives 97, not 0. For example, 0xff is
// 255, 255 mod 97 is 61, and 97 - 61 = 36. For upper-case "FF", each F is read as its offset from
// '0', which is 22, so 22*16 + 22 = 374, and 97 - 374 mod 97 = 97 - 83 = 14.
TEST(ZelvaronMethods, DecimalFromHexaGivesTheValueAndItsMod97Key)
{
    const struct
    {
        QByteArray hexa;
        QByteArray decimal;
        int32_t key;
    } cases[] = {
        {"", "0", 97},
        {"61", "97", 97},
        {"ff", "255", 36},
        {"FF", "374", 14}, // upper-case letters are not read as hexadecimal digits
        {"123456789abcdef0", "1311768467463790320", 71},
        {"ffffffffffffffff", "18446744073709551615", 37},
        {"f123456789abcdef0", "1311768467463790320", 71}, // only the last 16 digits count
    };
    for (const auto &c : cases) {
        int32_t key = -1;
        EXPECT_EQ(ZelvaronClass(zelkitPlugin()).decimalFromHexa(c.hexa, key), c.decimal) << c.hexa.constData();
        EXPECT_EQ(key, c.key) << c.hexa.constData();
    }
}

TEST(ZelvaronMethods, CheminParDefautGivesTheTwoInstallationFolders)
{
    // With no second argument the call gives the applications folder, and with 2 the preferences
    // folder. With 3 it gives -1 and clears the path.
    ZelvaronClass zelvaron(zelkitPlugin());
    QByteArray path = "previous";
    EXPECT_EQ(zelvaron.RBCheminParDefaut(path), 0);
    EXPECT_EQ(path, "/Applications/zelvaron service/");
    EXPECT_EQ(zelvaron.RBCheminParDefaut(path, 2), 0);
    EXPECT_EQ(path, "/Bibliotheque/Preferences/zelvaron/");
    EXPECT_EQ(zelvaron.RBCheminParDefaut(path, 3), -1);
    EXPECT_EQ(path, "");
}

TEST(ZelvaronMethods, ClefParDefautFindsTheUserKeyOfTheCurrentYear)
{
    zeltest::TempDir folder;
    ZelvaronClass zelvaron(zelkitPlugin());
    QByteArray keyName = "previous";
    // An empty folder with no Clefs subfolder gives -1 and an empty name.
    EXPECT_EQ(zelvaron.RBClefParDefaut(QByteArray::fromStdString(folder.folder()), keyName), -1);
    EXPECT_EQ(keyName, "");

    // Key files are suffixed with the year minus 1900.
    const std::string year = std::to_string(QDate::currentDate().year() - 1900);
    std::filesystem::create_directory(folder.path() / "Clefs");
    // Master's file of the year and a cabinet file with another suffix are both passed over. Only
    // the user key of the current year is named, without its suffix.
    zeltest::writeFile(folder.path() / "Clefs" / ("Master." + year), "");
    zeltest::writeFile(folder.path() / "Clefs" / "cabinet.111", "");
    zeltest::writeFile(folder.path() / "Clefs" / ("cabinet." + year), "");
    EXPECT_EQ(zelvaron.RBClefParDefaut(QByteArray::fromStdString(folder.path().string()), keyName), 0);
    EXPECT_EQ(keyName, "cabinet");
}

TEST(ZelvaronMethods, ParserSplitterWritesThePartsOfAMessage)
{
    zeltest::TempDir folder;
    std::filesystem::create_directory(folder.path() / "PJBrutes");
    const QByteArray mail = QByteArray::fromStdString(folder.path().string());
    const QByteArray pj = mail + "/PJBrutes";
    // The text part is UTF-8, and the attachment's name carries a "../" prefix.
    const QByteArray message = "Content-Type: multipart/mixed; boundary=m\r\n\r\n"
                               "--m\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nCaf\xC3\xA9\r\n"
                               "--m\r\nContent-Type: application/pdf; name=\"../r.pdf\"\r\n"
                               "Content-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n--m--\r\n";
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBDEMIMER2(message, mail, pj, pj), 0);
    // The é is written as the single byte 0xE9.
    EXPECT_EQ(zeltest::readFile(folder.path() / "corps.txt"), "Caf\xE9");
    // The "../" is dropped, so the attachment lands inside PJBrutes, and its Base64 body decodes
    // to "%PDF".
    EXPECT_EQ(zeltest::readFile(folder.path() / "PJBrutes" / "r.pdf"), "%PDF");
    // The last part cannot be written: its status is the result.
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBDEMIMER2("Subject: x\r\n\r\ntexte", mail + "/absent", pj, pj), -200);
}

TEST(ZelvaronMethods, DemimerSplitsAClearMessageIntoTheMessageFolder)
{
    zeltest::TempDir folder;
    std::filesystem::create_directory(folder.path() / "PJBrutes");
    const QByteArray mail = QByteArray::fromStdString(folder.folder());
    // Here the folder names end with '/'.
    const QByteArray pj = mail + "PJBrutes/";
    const QByteArray message = QByteArray("Subject: x\r\nContent-Type: text/plain\r\n\r\nBonjour\r\n");
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBDEMIMER(message, mail, pj, pj, 0), 0);
    // The single-part body keeps its CR LF.
    EXPECT_EQ(zeltest::readFile(folder.path() / "corps.txt"), "Bonjour\r\n");
    // The message is lent to the plug-in rather than copied: the caller's text is left as it was, not wiped
    // with the call's own strings.
    EXPECT_EQ(message, "Subject: x\r\nContent-Type: text/plain\r\n\r\nBonjour\r\n");
}

TEST(ZelvaronMethods, DeISOChaineDecodesEncodedWords)
{
    QByteArray decoded = "previous";
    // The Q-encoded word becomes ISO-8859-1 bytes, and the text around it is kept as it was.
    ZelvaronClass(zelkitPlugin()).RBDeISOChaine("Fwd: =?ISO-8859-1?Q?R=E9sultat?= IRM", decoded);
    EXPECT_EQ(decoded, "Fwd: R\xE9sultat IRM");
    // An empty input clears the previous output.
    ZelvaronClass(zelkitPlugin()).RBDeISOChaine("", decoded);
    EXPECT_EQ(decoded, "");
}
