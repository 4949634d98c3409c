/*
 * Checks a binary preferences format against a byte image built by hand: parse must turn those
 * bytes into the expected settings, and serialize must give back exactly those bytes. Around that
 * reference, the tests check round trips with other values. They check that a clear password is
 * read but dropped on write, how data cut at a field boundary or inside a field is read, and when
 * readWhole is set. They also check that random bytes parse without a crash, and that texts too
 * long are cut on a character boundary without moving the fields that follow.
 */
#include "engine/prefs_file.h"

#include "platform/testing/qtprinters.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

// The file a user of an earlier version would have, written out byte by byte: paths in Mac OS Roman
// (0x8E is "é"), numbers big-endian, the password in Base64.
const QByteArray kHandWritten = QByteArray(
    "\x07" "smtp.ex"
    "\x06" "pop.ex"
    "\x04" "jean"
    "\x00"
    "\x07" "j@ex.fr"
    "\x01" "\x00"
    "\x0a" "/tmp/Exp\x8e" "s"
    "\x01" "\x00"
    "\x07" "/Cl\x8e" "fs/"
    "\x01" "\x00"
    "\x03" "txt"
    "\x01"
    "\x00\x00\x00\x0f"
    "\x08" "c2VjcmV0"
    "\x05" "12345"
    "\x01"
    "\x00\x00\x00\x03"
    "\x00\x00\x00\x03" "a\x00z"
    "\x04" "d41d"
    "\x01",
    7 + 1 + 6 + 1 + 4 + 1 + 1 + 7 + 1 + 2 + 11 + 2 + 8 + 2 + 4 + 1 + 4 + 9 + 6 + 1 + 4 + 7 + 5 + 1);

// Builds the content that kHandWritten must parse into, field by field in the order of the bytes;
// clearPassword stays empty because the image holds a zero length byte in its place, just after
// "jean".
PrefsFileContent handWrittenContent()
{
    PrefsFileContent c;
    MailSettings &s = c.settings;
    s.fPrefSMTPserveur = "smtp.ex";
    s.fPrefPOPserveur = "pop.ex";
    s.fPrefPOPuser = "jean";
    s.fPrefemail = "j@ex.fr";
    // Booleans take one byte each: this true is the "\x01" after the e-mail and the false that
    // follows is the "\x00".
    s.fPrefEncryptedPassword = true;
    s.fPrefAuthSMTP = false;
    s.fuserexportfolder = QString::fromUtf8("/tmp/Expés");
    s.fuserexportauto = true;
    s.fPrefexpeimmediate = false;
    c.keyFolderPath = QString::fromUtf8("/Cléfs/");
    s.fLZOOK = true;
    s.fmax8 = false;
    s.fextension = "txt";
    s.fcrhprim = true;
    // Stored as four big-endian bytes, 00 00 00 0f.
    s.fCheckInterv = 15;
    // The eight-character Base64 text in the image must come back as this password.
    s.fPrefPOPpassword = "secret";
    s.fadeli = "12345";
    s.fdefaultsignchecked = true;
    s.fformatnomfichier = 3;
    // Three bytes with a NUL inside; unlike the texts, this field has a four-byte length (00 00 00
    // 03), so binary bytes pass through.
    s.fx509Auth = QByteArray("a\0z", 3);
    s.finterfacepasswordmd5 = "d41d";
    s.fPrefsubmit = true;
    return c;
}

// Compares field by field so that a failure names the field; clearPassword and keyFolderPath sit
// on PrefsFileContent rather than on MailSettings, and readWhole is not compared.
void expectSameSettings(const PrefsFileContent &a, const PrefsFileContent &b)
{
    const MailSettings &x = a.settings;
    const MailSettings &y = b.settings;
    EXPECT_EQ(x.fPrefSMTPserveur, y.fPrefSMTPserveur);
    EXPECT_EQ(x.fPrefPOPserveur, y.fPrefPOPserveur);
    EXPECT_EQ(x.fPrefPOPuser, y.fPrefPOPuser);
    EXPECT_EQ(a.clearPassword, b.clearPassword);
    EXPECT_EQ(x.fPrefemail, y.fPrefemail);
    EXPECT_EQ(x.fPrefEncryptedPassword, y.fPrefEncryptedPassword);
    EXPECT_EQ(x.fPrefAuthSMTP, y.fPrefAuthSMTP);
    EXPECT_EQ(x.fuserexportfolder, y.fuserexportfolder);
    EXPECT_EQ(x.fuserexportauto, y.fuserexportauto);
    EXPECT_EQ(x.fPrefexpeimmediate, y.fPrefexpeimmediate);
    EXPECT_EQ(a.keyFolderPath, b.keyFolderPath);
    EXPECT_EQ(x.fLZOOK, y.fLZOOK);
    EXPECT_EQ(x.fmax8, y.fmax8);
    EXPECT_EQ(x.fextension, y.fextension);
    EXPECT_EQ(x.fcrhprim, y.fcrhprim);
    EXPECT_EQ(x.fCheckInterv, y.fCheckInterv);
    EXPECT_EQ(x.fPrefPOPpassword, y.fPrefPOPpassword);
    EXPECT_EQ(x.fadeli, y.fadeli);
    EXPECT_EQ(x.fdefaultsignchecked, y.fdefaultsignchecked);
    EXPECT_EQ(x.fformatnomfichier, y.fformatnomfichier);
    EXPECT_EQ(x.fx509Auth, y.fx509Auth);
    EXPECT_EQ(x.finterfacepasswordmd5, y.finterfacepasswordmd5);
    EXPECT_EQ(x.fPrefsubmit, y.fPrefsubmit);
}

TEST(PrefsFile, ReadsAFileWrittenByHandFieldByField)
{
    expectSameSettings(PrefsFile::parse(kHandWritten), handWrittenContent());
}

TEST(PrefsFile, WritesTheSameBytesAsTheHandWrittenFile)
{
    // Hex with spaces, so a mismatch shows which byte differs.
    EXPECT_EQ(PrefsFile::serialize(handWrittenContent()).toHex(' '), kHandWritten.toHex(' '));
}

TEST(PrefsFile, EveryFieldRoundTripsWithOtherValues)
{
    PrefsFileContent c;
    MailSettings &s = c.settings;
    s.fPrefSMTPserveur = QString::fromUtf8("smtp.hôpital.fr");
    s.fPrefPOPserveur = "pop.example.org";
    s.fPrefPOPuser = QString::fromUtf8("dr.müller");
    s.fPrefemail = "dr@example.org";
    s.fPrefEncryptedPassword = false;
    s.fPrefAuthSMTP = true;
    s.fuserexportfolder = QString::fromUtf8("/home/u/Résultats labo");
    s.fuserexportauto = false;
    s.fPrefexpeimmediate = true;
    c.keyFolderPath = QString::fromUtf8("/Volumes/Clé USB/");
    s.fLZOOK = false;
    s.fmax8 = true;
    s.fextension = "hpr";
    s.fcrhprim = false;
    // A negative value checks that the four-byte number keeps its sign.
    s.fCheckInterv = -7;
    s.fPrefPOPpassword = QString::fromUtf8("pässwörd with a rather long tail that needs two Base64 lines 0123456789");
    // An empty text checks a zero length byte in the middle of the file.
    s.fadeli = "";
    s.fdefaultsignchecked = false;
    s.fformatnomfichier = 4;
    // 600 bytes is more than the 255 that a one-byte length can count, so the certificate must go
    // through its four-byte length.
    s.fx509Auth = QByteArray(600, '\xff');
    // Bytes that are not valid UTF-8 must still come back byte for byte.
    s.finterfacepasswordmd5 = QByteArray("\x80\x81 not utf-8");
    s.fPrefsubmit = false;

    expectSameSettings(PrefsFile::parse(PrefsFile::serialize(c)), c);
}

TEST(PrefsFile, AClearPasswordIsReadButNeverWritten)
{
    // A clear password set in memory is not serialized: parsing the result finds the slot empty.
    PrefsFileContent older = handWrittenContent();
    older.clearPassword = "old";
    const QByteArray bytes = PrefsFile::serialize(older);
    EXPECT_TRUE(PrefsFile::parse(bytes).clearPassword.isEmpty());

    QByteArray withClear = kHandWritten;
    // Offset 7+1+6+1+4+1 = 20 is the zero length byte after "jean"; putting "\x03old" there moves
    // every later field three bytes on. The password still reads "secret", so the parse follows
    // the lengths rather than fixed offsets.
    withClear.replace(7 + 1 + 6 + 1 + 4 + 1, 1, QByteArray("\x03" "old"));
    EXPECT_EQ(PrefsFile::parse(withClear).clearPassword, "old");
    EXPECT_EQ(PrefsFile::parse(withClear).settings.fPrefPOPpassword, "secret");
}

TEST(PrefsFile, AFileThatEndsAfterField19LeavesTheRestEmpty)
{
    // The last four fields take 4 + 7 + 5 + 1 bytes, so this cut keeps fields 1 to 19 and ends
    // just before fformatnomfichier.
    const qsizetype field20 = kHandWritten.size() - (4 + 7 + 5 + 1);
    const PrefsFileContent c = PrefsFile::parse(kHandWritten.left(field20));
    EXPECT_TRUE(c.settings.fdefaultsignchecked);
    EXPECT_EQ(c.settings.fadeli, "12345");
    // Fields that are not present keep their defaults: zero, empty and false.
    EXPECT_EQ(c.settings.fformatnomfichier, 0);
    EXPECT_TRUE(c.settings.fx509Auth.isEmpty());
    EXPECT_TRUE(c.settings.finterfacepasswordmd5.isEmpty());
    EXPECT_FALSE(c.settings.fPrefsubmit);
}

TEST(PrefsFile, AFieldCutShortAndEverythingAfterItReadEmpty)
{
    // Cut inside field 2: field 1 stands, field 2 and the rest are empty.
    const PrefsFileContent c = PrefsFile::parse(kHandWritten.left(8 + 3));
    // 8 + 3 keeps the eight bytes of field 1, the length byte of field 2 and two of its six
    // characters.
    EXPECT_EQ(c.settings.fPrefSMTPserveur, "smtp.ex");
    EXPECT_TRUE(c.settings.fPrefPOPserveur.isEmpty());
    EXPECT_TRUE(c.settings.fPrefPOPuser.isEmpty());
    EXPECT_EQ(c.settings.fCheckInterv, 0);

    // Empty input gives the default for every field.
    const PrefsFileContent empty = PrefsFile::parse({});
    EXPECT_TRUE(empty.settings.fPrefSMTPserveur.isEmpty());
    EXPECT_FALSE(empty.settings.fdefaultsignchecked);
}

TEST(PrefsFile, ACertificateLengthBeyondTheFileIsNotTrusted)
{
    // The last three fields take 7 + 5 + 1 bytes, so field21 is the offset of the certificate's
    // four-byte length.
    const qsizetype field21 = kHandWritten.size() - (7 + 5 + 1);
    // 0x7fffffff is the largest positive length, and 0xfffffffe is negative when read as signed;
    // each goes past the three bytes that follow.
    for (const QByteArray &length : {QByteArray("\x7f\xff\xff\xff", 4), QByteArray("\xff\xff\xff\xfe", 4)}) {
        // Valid md5 and submit fields follow the bad length, yet the test expects them empty: once
        // the length is refused, nothing after it is read.
        QByteArray bytes = kHandWritten.left(field21) + length + QByteArray("abc\x04" "d41d\x01");
        const PrefsFileContent c = PrefsFile::parse(bytes);
        // Fields read before the bad length keep their values.
        EXPECT_EQ(c.settings.fformatnomfichier, 3);
        EXPECT_TRUE(c.settings.fx509Auth.isEmpty());
        EXPECT_TRUE(c.settings.finterfacepasswordmd5.isEmpty());
        EXPECT_FALSE(c.settings.fPrefsubmit);
    }
}

// What no version of the program writes is damage; a file that ends between two fields is an older one.
TEST(PrefsFile, OnlyAFileThatEndsBetweenTwoFieldsIsReadWhole)
{
    // The sum of the widths of fields 1 to 15, so it is the offset at which the four-byte
    // fCheckInterv begins.
    const qsizetype field16 = 7 + 1 + 6 + 1 + 4 + 1 + 1 + 7 + 1 + 2 + 11 + 2 + 8 + 2 + 4 + 1;
    const qsizetype field21 = kHandWritten.size() - (7 + 5 + 1);
    // whole is true only where the data ends exactly between two fields. As a worked case for the
    // zeroed image, all-zero bytes read as 23 empty or zero fields in 32 bytes and leave 64 bytes
    // over.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool whole;
    } cases[] = {
        {"every field", kHandWritten, true},
        {"an older file, without its last fields", kHandWritten.left(field16), true},
        {"one field only", QByteArray("\x07" "smtp.ex"), true},
        {"empty", QByteArray(), false},
        {"a text cut short", kHandWritten.left(8 + 3), false},
        {"a text cut after its length", kHandWritten.left(8 + 1), false},
        {"a number cut short", kHandWritten.left(field16 + 2), false},
        {"a negative certificate length", kHandWritten.left(field21) + QByteArray("\xff\xff\xff\xfe" "abc", 7), false},
        {"a certificate longer than the file", kHandWritten.left(field21) + QByteArray("\x00\x00\x01\x00" "abc", 7), false},
        {"a byte after the last field", kHandWritten + '\0', false},
        {"zeroed", QByteArray(kHandWritten.size(), '\0'), false},
        {"a text file", "Ceci n'est pas un fichier de pr\xc3\xa9" "f\xc3\xa9rences.\n", false},
    };
    // The case name goes into the failure message, so a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(PrefsFile::parse(c.bytes).readWhole, c.whole) << c.name;
}

TEST(PrefsFile, GarbageNeverCrashes)
{
    // A fixed seed makes the 500 rounds the same on every run.
    QRandomGenerator random(20120305);
    for (int round = 0; round < 500; ++round) {
        // Lengths from 0 to 399 bytes, empty included.
        QByteArray bytes(random.bounded(0, 400), '\0');
        for (char &b : bytes)
            b = static_cast<char>(random.bounded(256));
        const PrefsFileContent c = PrefsFile::parse(bytes);
        // The bound allows three UTF-8 bytes for each of the at most 255 bytes that a one-byte
        // length can announce.
        EXPECT_LE(c.settings.fPrefSMTPserveur.toUtf8().size(), 255 * 3);
    }
}

TEST(PrefsFile, TextsTooLongAreCutAtACharacterAndShiftNothing)
{
    PrefsFileContent c = handWrittenContent();
    c.settings.fPrefSMTPserveur = QString(200, QChar(0x00E9)); // 400 bytes of UTF-8
    // 301 one-byte characters; the read back value is cut at 255.
    c.keyFolderPath = "/" + QString(300, 'k');
    // Too long for the password field; the test expects back a prefix of it, more than 80
    // characters long.
    c.settings.fPrefPOPpassword = QString(300, QChar(0x00E0));

    const QByteArray bytes = PrefsFile::serialize(c);
    EXPECT_EQ(static_cast<quint8>(bytes[0]), 254); // 127 whole "é", not 255 bytes ending in half of one
    const PrefsFileContent back = PrefsFile::parse(bytes);
    EXPECT_EQ(back.settings.fPrefSMTPserveur, QString(127, QChar(0x00E9)));
    EXPECT_EQ(back.keyFolderPath, c.keyFolderPath.left(255));
    EXPECT_TRUE(c.settings.fPrefPOPpassword.startsWith(back.settings.fPrefPOPpassword));
    EXPECT_GT(back.settings.fPrefPOPpassword.size(), 80);
    // Every field after the long ones is where it belongs.
    EXPECT_EQ(back.settings.fadeli, "12345");
    EXPECT_EQ(back.settings.fx509Auth, QByteArray("a\0z", 3));
    EXPECT_TRUE(back.settings.fPrefsubmit);
}

} // namespace
