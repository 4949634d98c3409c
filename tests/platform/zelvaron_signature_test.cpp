#include "platform/zelvaron.h"
#include "platform/testing/zelkit_plugin.h"

#include "temp_dir.h"

#include <gtest/gtest.h>
#include <mbedtls/pk.h>

#include <QDate>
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
    }
    static void TearDownTestSuite() { keys.reset(); }

    static QByteArray folder() { return QByteArray::fromStdString(keys->folder()); }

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
