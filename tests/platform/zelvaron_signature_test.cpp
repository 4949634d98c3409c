#include "platform/zelvaron.h"
#include "platform/testing/zelkit_plugin.h"

#include "temp_dir.h"
#include "zelkit/zelkit_api.h"

#include <gtest/gtest.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>

#include <QDate>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>

#include <filesystem>
#include <memory>

namespace {

// Used only by these tests: the product holds no key and no password.
const QByteArray kPassword = "essai-signature-seulement";
const QByteArray kKeyName = "cabinet";

int runOpenssl(const QStringList &arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(120000))
        return -1;
    return openssl.exitStatus() == QProcess::NormalExit ? openssl.exitCode() : -1;
}

QString qpath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

QByteArray yearText(int year)
{
    return QByteArray::number(year - 1900);
}

QByteArray block(const QByteArray &keyId, const QByteArray &signature, const QByteArray &end = "M1")
{
    return "\r\r---SIGN " + keyId + "  (signature zelvaron)\r" + signature + "\r---ENDSIGN " + end + "\r\r";
}

QByteArray signatureIn(const QByteArray &signedText)
{
    static const QRegularExpression line(QStringLiteral("\\(signature zelvaron\\)\\r(?:TEX\\|  )?([A-Za-z0-9+/=]+)\\r"));
    return line.match(QString::fromLatin1(signedText)).captured(1).toLatin1();
}

} // namespace

class ZelvaronSignature : public ::testing::Test
{
protected:
    // One 4096-bit key for the whole suite, as the network's users have: the key file without a year, and
    // the same key under this year's and next year's names, so that a test running over New Year still
    // finds the year's file.
    static void SetUpTestSuite()
    {
        keys = std::make_unique<zeltest::TempDir>();
        const std::filesystem::path key = keys->path() / (kKeyName.toStdString() + ".key");
        ASSERT_EQ(runOpenssl({"genrsa", "-traditional", "-aes256", "-passout", "pass:" + kPassword, "-out",
                              qpath(key), "4096"}),
                  0);
        ASSERT_EQ(runOpenssl({"rsa", "-in", qpath(key), "-passin", "pass:" + kPassword, "-pubout", "-out",
                              qpath(keys->path() / "public.pem")}),
                  0);
        const int year = QDate::currentDate().year();
        for (int y : {year, year + 1}) {
            std::filesystem::copy_file(key, keys->path() / (kKeyName + "." + yearText(y) + ".key").toStdString());
        }
        // The public keys as a reader keeps them, named by the key ids of the blocks.
        std::filesystem::create_directory(keys->path() / "publiques");
        for (const QByteArray &keyId : {kKeyName, kKeyName + "." + yearText(year), kKeyName + "." + yearText(year + 1)})
            std::filesystem::copy_file(keys->path() / "public.pem", publicFolder() + (keyId + ".pem").toStdString());
    }
    static void TearDownTestSuite() { keys.reset(); }

    static QByteArray folder() { return QByteArray::fromStdString(keys->folder()); }
    static std::string publicFolder() { return keys->folder() + "publiques/"; }
    static std::filesystem::path privateKey() { return keys->path() / (kKeyName.toStdString() + ".key"); }

    // The library's check, found in the library as another program finds it.
    static int verify(const QByteArray &signedText, const std::string &publicKeys = publicFolder())
    {
        static QLibrary library(QStringLiteral(ZEL_PLUGIN_PATH));
        static const auto check = reinterpret_cast<decltype(&Tessarin2Verify)>(library.resolve("Tessarin2Verify"));
        EXPECT_TRUE(check);
        return check ? check(signedText.constData(), publicKeys.c_str()) : -1;
    }

    // A PKCS#1 v1.5 signature of the SHA-512 digest of bytes made by OpenSSL alone, in Base64.
    static QByteArray opensslSignature(const QByteArray &bytes, const std::filesystem::path &key)
    {
        zeltest::TempDir work;
        zeltest::writeFile(work.path() / "signed", bytes.toStdString());
        EXPECT_EQ(runOpenssl({"dgst", "-sha512", "-binary", "-out", qpath(work.path() / "digest"),
                              qpath(work.path() / "signed")}),
                  0);
        EXPECT_EQ(runOpenssl({"pkeyutl", "-sign", "-inkey", qpath(key), "-passin", "pass:" + kPassword, "-in",
                              qpath(work.path() / "digest"), "-out", qpath(work.path() / "signature")}),
                  0);
        return QByteArray::fromStdString(zeltest::readFile(work.path() / "signature")).toBase64();
    }

    static int32_t sign3(const QByteArray &text, QByteArray &result, int32_t intelligent = 0, int32_t notary = 0)
    {
        return ZelvaronClass(zelkitPlugin()).RBTessarin3(text, result, kKeyName, folder(), kPassword, intelligent,
                                                         notary);
    }

    // OpenSSL's own check of a PKCS#1 v1.5 signature over the SHA-512 digest of the signed bytes.
    static bool opensslVerifies(const QByteArray &signatureBase64, const QByteArray &signedBytes)
    {
        zeltest::TempDir work;
        zeltest::writeFile(work.path() / "signed", signedBytes.toStdString());
        zeltest::writeFile(work.path() / "signature", QByteArray::fromBase64(signatureBase64).toStdString());
        return runOpenssl({"dgst", "-sha512", "-binary", "-out", qpath(work.path() / "digest"),
                           qpath(work.path() / "signed")})
                   == 0
            && runOpenssl({"pkeyutl", "-verify", "-pubin", "-inkey", qpath(keys->path() / "public.pem"), "-in",
                           qpath(work.path() / "digest"), "-sigfile", qpath(work.path() / "signature")})
                   == 0;
    }

    static std::unique_ptr<zeltest::TempDir> keys;
};

std::unique_ptr<zeltest::TempDir> ZelvaronSignature::keys;

TEST_F(ZelvaronSignature, PlainModeAppendsABlockThatOpensslVerifiesWithTheNotaryNumber)
{
    QByteArray result;
    ASSERT_EQ(sign3("abc", result), 0);
    const QByteArray signature = signatureIn(result);
    EXPECT_EQ(signature.size(), 684); // 512 bytes of a 4096-bit key
    EXPECT_EQ(result, "abc" + block(kKeyName, signature));
    EXPECT_TRUE(opensslVerifies(signature, "abc"));

    // A notary number follows the mode.
    ASSERT_EQ(sign3("abc", result, 0, 5), 0);
    EXPECT_EQ(result, "abc" + block(kKeyName, signature, "M1N5"));
}

TEST_F(ZelvaronSignature, SignsTheNormalisedTextAndReturnsTheTextUnchanged)
{
    // Leading blank lines and blanks go, CR LF reads as CR, trailing CR and blanks go, and high bytes
    // other than the five accented letters kept read as 0xFF.
    const QByteArray text = "\r\n \nLigne \x8E\xE9\r\nFin  \r\n";
    QByteArray result;
    ASSERT_EQ(sign3(text, result), 0);
    EXPECT_TRUE(result.startsWith(text));
    const QByteArray signature = signatureIn(result);
    EXPECT_TRUE(opensslVerifies(signature, "Ligne \x8E\xFF\rFin"));

    for (const QByteArray &variant : {QByteArray("Ligne \x8E\xE9\rFin"), QByteArray("\n\n  Ligne \x8E\x80\r\nFin \r")}) {
        ASSERT_EQ(sign3(variant, result), 0);
        EXPECT_EQ(signatureIn(result), signature) << variant.constData();
    }
    // A lone LF is not a CR: another text, another signature.
    ASSERT_EQ(sign3("Ligne \x8E\xE9\nFin", result), 0);
    EXPECT_NE(signatureIn(result), signature);
}

TEST_F(ZelvaronSignature, IntelligentModePutsTheBlockBeforeAClosingMarkerNearTheEnd)
{
    const QByteArray far = "Compte rendu\r\n****FIN****\r\n" + QByteArray(50, 'x');
    const struct
    {
        QByteArray before;
        QByteArray after;
        int32_t intelligent;
    } cases[] = {
        {"Compte rendu", "\r\n****FIN****\r\n", 1},
        {"Compte rendu", "\r****FIN****\r", 1},
        {"Compte rendu", "\n****FIN****\n", 2},
        {"Compte rendu ", "****FIN****\r\n", -1},     // no line end just before the marker
        {"Compte rendu\r\n****FIN****\r\n", "", 0},     // plain mode
        {"Compte rendu\r\n****FIN****", "", 1},         // marker as the very end is not seen
        {far, "", 1},                                   // marker too far from the end
    };
    for (const auto &c : cases) {
        QByteArray result;
        ASSERT_EQ(sign3(c.before + c.after, result, c.intelligent), 0);
        EXPECT_EQ(result, c.before + block(kKeyName, signatureIn(result)) + c.after) << c.before.constData();
    }
}

TEST_F(ZelvaronSignature, LaboratoryDocumentGetsEveryBlockLinePrefixed)
{
    QByteArray result;
    ASSERT_EQ(sign3("****LAB****\rGlycemie 1,02\r****FIN****\r", result, 1), 0);
    const QByteArray signature = signatureIn(result);
    EXPECT_EQ(result, "****LAB****\rGlycemie 1,02\rTEX|  \rTEX|  ---SIGN cabinet  (signature zelvaron)\rTEX|  "
                          + signature + "\rTEX|  ---ENDSIGN M1\rTEX|  \rTEX|  \r****FIN****\r");
}

TEST_F(ZelvaronSignature, YearFormUsesTheKeyFileOfTheYear)
{
    const int year = QDate::currentDate().year();
    QByteArray result;
    ASSERT_EQ(ZelvaronClass(zelkitPlugin()).RBTessarin2("abc", result, kKeyName, folder(), kPassword, 0, 0), 0);
    const QByteArray signature = signatureIn(result);
    EXPECT_TRUE(result == "abc" + block(kKeyName + "." + yearText(year), signature)
                || result == "abc" + block(kKeyName + "." + yearText(year + 1), signature));
    EXPECT_TRUE(opensslVerifies(signature, "abc"));
}

TEST_F(ZelvaronSignature, FailuresGiveTheirCodeAndAnEmptyResult)
{
    const struct
    {
        const char *what;
        QByteArray keyName;
        QByteArray folder;
        QByteArray password;
        int32_t status;
    } cases[] = {
        {"wrong password", kKeyName, folder(), "autre-mot-de-passe", MBEDTLS_ERR_PK_PASSWORD_MISMATCH},
        {"no such key", "inconnu", folder(), kPassword, MBEDTLS_ERR_PK_FILE_IO_ERROR},
        {"folder without a final /", kKeyName, folder().chopped(1), kPassword, MBEDTLS_ERR_PK_FILE_IO_ERROR},
        {"no password", kKeyName, folder(), "", -39},
        {"no key name", "", folder(), kPassword, -39},
        {"path too long", QByteArray(990, 'k'), folder(), kPassword, -200},
        {"key id too long", QByteArray(101, 'k'), folder(), kPassword, -200},
    };
    for (const auto &c : cases) {
        QByteArray result = "previous";
        EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBTessarin3("abc", result, c.keyName, c.folder, c.password, 0, 0),
                  c.status)
            << c.what;
        EXPECT_EQ(result, "") << c.what;
    }
}

// Some wrong passwords decrypt the key file into bytes that pass the first check and fail later as a malformed
// key; the user must still be told the password is wrong. Such a password is found for this suite's key.
TEST_F(ZelvaronSignature, AWrongPasswordThatDecryptsToGarbageIsStillAMismatch)
{
    const std::string key = folder().toStdString() + kKeyName.toStdString() + ".key";
    QByteArray password;
    for (int n = 0; n < 100000 && password.isEmpty(); ++n) {
        const QByteArray candidate = "faux-" + QByteArray::number(n);
        mbedtls_pk_context probe;
        mbedtls_pk_init(&probe);
        const int status = mbedtls_pk_parse_keyfile(&probe, key.c_str(), candidate.constData());
        mbedtls_pk_free(&probe);
        if (status != MBEDTLS_ERR_PK_PASSWORD_MISMATCH)
            password = candidate;
    }
    ASSERT_FALSE(password.isEmpty());
    QByteArray result = "previous";
    EXPECT_EQ(ZelvaronClass(zelkitPlugin()).RBTessarin3("abc", result, kKeyName, folder(), password, 0, 0),
              MBEDTLS_ERR_PK_PASSWORD_MISMATCH)
        << password.constData();
    EXPECT_EQ(result, "");
}

// Mail on its way may rewrite line ends: every CR not followed by LF becomes CR LF, or LF.
QByteArray crlfOnTheWay(QByteArray text)
{
    return text.replace("\r\n", "\r").replace("\r", "\r\n");
}

QByteArray lfOnTheWay(QByteArray text)
{
    return text.replace("\r\n", "\r").replace('\r', '\n');
}

QByteArray unchanged(QByteArray text)
{
    return text;
}

TEST_F(ZelvaronSignature, EveryBlockTheLibrarySignsIsVerified)
{
    const struct
    {
        const char *what;
        QByteArray text;
        int32_t intelligent;
        int32_t notary;
        bool withYear;
        QByteArray (*onTheWay)(QByteArray) = unchanged;
    } cases[] = {
        {"plain, key of the year", "abc", 0, 0, true},
        {"plain, notary number", "Compte rendu\r\nR\x8E" "sultat \xE9lev\xE9\r\n  \r\n", 0, 5, false},
        {"before the closing marker", "Compte rendu\r\n****FIN****\r\n****FINFICHIER****\r\n", 1, 0, true},
        {"laboratory document", "****LAB****\rGlycemie 1,02\r****FIN****\r", 1, 12, false},
        {"empty text", "", 0, 0, false},
        {"text signed twice", "abc" + block("cabinet", "QUJD"), 0, 0, false},
        // The signature reads CR LF as CR: CR line ends that became CR LF on the way still verify.
        {"CR line ends arrived as CR LF", "Compte rendu\rPotassium 4,1 mmol/l\r", 0, 3, true, crlfOnTheWay},
        {"closing marker, CR LF on the way", "Compte rendu\r****FIN****\r****FINFICHIER****\r", 1, 0, false,
         crlfOnTheWay},
        {"laboratory document, CR LF on the way", "****LAB****\rGlycemie 1,02\r****FIN****\r", 1, 12, false,
         crlfOnTheWay},
        {"one line, LF on the way", "Compte rendu", 0, 0, false, lfOnTheWay},
    };
    for (const auto &c : cases) {
        QByteArray result;
        ZelvaronClass signer(zelkitPlugin());
        const int32_t status = c.withYear
            ? signer.RBTessarin2(c.text, result, kKeyName, folder(), kPassword, c.intelligent, c.notary)
            : signer.RBTessarin3(c.text, result, kKeyName, folder(), kPassword, c.intelligent, c.notary);
        ASSERT_EQ(status, 0) << c.what;
        EXPECT_EQ(verify(c.onTheWay(result)), 0) << c.what;
    }
}

TEST_F(ZelvaronSignature, BlocksMadeByOpensslAreVerifiedWithAKeyOrACertificate)
{
    // The signed text is the normalised one: no leading blank line, CR line ends, no trailing blanks.
    const QByteArray text = "\r\nCompte rendu\r\nFin  ";
    const QByteArray signature = opensslSignature("Compte rendu\rFin", privateKey());
    const QByteArray signedText = text + block(kKeyName, signature);
    EXPECT_EQ(verify(signedText), 0);

    zeltest::TempDir certificates;
    ASSERT_EQ(runOpenssl({"req", "-x509", "-new", "-key", qpath(privateKey()), "-passin", "pass:" + kPassword, "-subj",
                          "/CN=cabinet", "-days", "2", "-out", qpath(certificates.path() / "cabinet.pem")}),
              0);
    EXPECT_EQ(verify(signedText, certificates.folder()), 0);
    EXPECT_EQ(verify(text + "." + block(kKeyName, signature), certificates.folder()), MBEDTLS_ERR_RSA_VERIFY_FAILED);
}

TEST_F(ZelvaronSignature, AlteredTextsSignaturesAndKeysAreRefused)
{
    QByteArray signedText;
    ASSERT_EQ(sign3("Compte rendu\rPotassium 4,1 mmol/l\r", signedText, 0, 3), 0);
    const QByteArray signature = signatureIn(signedText);
    QByteArray alteredSignature = QByteArray::fromBase64(signature);
    alteredSignature[100] = static_cast<char>(alteredSignature[100] ^ 0x01);

    // Another key pair: its public key stands under the signer's name.
    zeltest::TempDir other;
    ASSERT_EQ(runOpenssl({"genrsa", "-out", qpath(other.path() / "autre.key"), "4096"}), 0);
    ASSERT_EQ(runOpenssl({"rsa", "-in", qpath(other.path() / "autre.key"), "-pubout", "-out",
                          qpath(other.path() / "cabinet.pem")}),
              0);
    EXPECT_EQ(verify(signedText, other.folder()), MBEDTLS_ERR_RSA_VERIFY_FAILED);
    // A block that OpenSSL made with that other key, read with the signer's key.
    EXPECT_EQ(verify("abc" + block(kKeyName, opensslSignature("abc", other.path() / "autre.key"))),
              MBEDTLS_ERR_RSA_VERIFY_FAILED);

    QByteArray changedText = signedText;
    changedText.replace("4,1", "4,7");
    QByteArray changedSignature = signedText;
    changedSignature.replace(signature, alteredSignature.toBase64());
    EXPECT_EQ(verify(changedText), MBEDTLS_ERR_RSA_VERIFY_FAILED);
    EXPECT_EQ(verify(crlfOnTheWay(changedText)), MBEDTLS_ERR_RSA_VERIFY_FAILED);
    // Line ends of the text itself that became LF are a change of the signed text.
    EXPECT_EQ(verify(lfOnTheWay(signedText)), MBEDTLS_ERR_RSA_VERIFY_FAILED);
    EXPECT_EQ(verify(changedSignature), MBEDTLS_ERR_RSA_VERIFY_FAILED);
    // A signature of the key's length but above its modulus, as another key's signature can be.
    EXPECT_EQ(verify("abc" + block(kKeyName, QByteArray(512, '\xff').toBase64())), MBEDTLS_ERR_RSA_VERIFY_FAILED);
}

TEST_F(ZelvaronSignature, MalformedBlocksGiveTheirCode)
{
    QByteArray signedText;
    ASSERT_EQ(sign3("abc", signedText), 0);
    const QByteArray signature = signatureIn(signedText);
    const auto edited = [&](const QByteArray &from, const QByteArray &to) {
        return QByteArray(signedText).replace(from, to);
    };
    const struct
    {
        const char *what;
        QByteArray text;
        int status;
    } cases[] = {
        {"no block", "abc", -404},
        {"no end marker", edited("---ENDSIGN", "---FIN"), -404},
        {"end marker first", "\r\r---ENDSIGN M1\r\r" + edited("---ENDSIGN", "---FIN"), -404},
        {"markers too far apart", edited(signature, signature + QByteArray(1400, 'A')), -404},
        {"frame missing", edited("\r\r---SIGN", "\r---SIGN"), -404},
        {"no label", edited("  (signature zelvaron)", ""), -404},
        {"cut after the mode", signedText.chopped(2), -131},
        {"mode 2", edited(" M1", " M2"), -132},
        {"no mode letter", edited(" M1", " X1"), -132},
        {"short signature", edited(signature, signature.left(600)), -133},
        {"not Base64", edited(signature, "*" + signature.mid(1)), -133},
        {"unknown key", edited("---SIGN cabinet", "---SIGN inconnu"), MBEDTLS_ERR_PK_FILE_IO_ERROR},
        {"key id with a path", edited("---SIGN cabinet", "---SIGN ../publiques/cabinet"), MBEDTLS_ERR_PK_FILE_IO_ERROR},
    };
    for (const auto &c : cases)
        EXPECT_EQ(verify(c.text), c.status) << c.what;
}
