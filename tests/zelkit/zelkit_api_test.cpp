/*
 * Exercises the C encryption API end to end against a temporary key folder: each test encrypts
 * through one variant, decrypts through another, then compares the clear text, the envelope tail
 * or the parameters handed back. Every buffer the library returns is wrapped by handed so it goes
 * back through ZelcDisposePtr. The fixture creates the Master and user keys for this year and the
 * next before each test, so calls that take the year from the system clock find a key. Error cases
 * check the status code and, for most codes, that the result pointer comes back null.
 */
#include "zelkit_api.h"

#include "acknowledgement.h"
#include "fixed_clock.h"
#include "key_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using zeltest::KeyFolder;

namespace {

const std::string kUser = "cabinet";
// The tail that the three recipients "confrere", "copie" and "cachee" give. Every text variant's
// expected tail starts with it.
const std::string kRecipients = "#DESTBEGIN#confrere,copie,cachee#DESTEND#";

// A buffer handed out by the library, freed by the library.
using Handed = std::unique_ptr<char, decltype(&ZelcDisposePtr)>;
// A null buffer gives an empty Handed, whose deleter is never called, so handed can wrap the
// result of any call.
Handed handed(char *buffer)
{
    return Handed(buffer, ZelcDisposePtr);
}

// These functions take the year from the system clock: the keys exist for this year and the next.
class PlainFunctions : public testing::Test
{
protected:
    PlainFunctions()
    {
        keys.addForThisYearAndNext({.name = "Master", .lenkey = 5000, .seed = 1});
        keys.addForThisYearAndNext({.name = kUser, .lenkey = 3000, .seed = 2});
    }

    const char *folder() const { return m_folder.c_str(); }

    KeyFolder keys;

private:
    // Declared after keys, so it is initialised once keys exists. Keeping the copy lets folder()
    // hand out a c_str() pointer that stays valid for the whole test.
    std::string m_folder = keys.folder();
};

} // namespace

TEST_F(PlainFunctions, EveryTextVariantCarriesItsEnvelope)
{
    // Preset to "old" so the test shows that crypterMem4 overwrites it. The 40 characters it
    // receives are checked after the loop and must reappear in the tail between IDBEGIN and IDEND.
    char identifier[ZELKIT_NEW_ID_SIZE] = "old";
    const char *text = "Bonjour\n";
    const char *u = kUser.c_str();
    const char *f = folder();
    struct Case {
        const char *what;
        std::function<int(char **)> encrypt;
        std::string tail;
    };
    // An empty tail marks the crypterMem4 case, whose expected tail depends on the identifier
    // written during the call. An empty reply address adds no REPLYTO segment.
    const Case cases[] = {
        {"crypterMem2", [&](char **out) { return crypterMem2(text, out, u, f, "confrere", "copie", "cachee"); },
         kRecipients},
        {"crypterMem3",
         [&](char **out) { return crypterMem3(text, out, u, f, "confrere", "copie", "cachee", "#XBEGIN#1#XEND#"); },
         kRecipients + "#XBEGIN#1#XEND#"},
        {"crypterMemPriv3",
         [&](char **out) { return crypterMemPriv3(text, out, u, f, "confrere", "copie", "cachee", "dr@exemple.fr"); },
         kRecipients + "#REPLYTOBEGIN#dr@exemple.fr#REPLYTOEND#"},
        {"crypterMemPriv3 without address",
         [&](char **out) { return crypterMemPriv3(text, out, u, f, "confrere", "copie", "cachee", ""); },
         kRecipients},
        {"crypterMem4",
         [&](char **out) { return crypterMem4(text, out, u, f, "confrere", "copie", "cachee", nullptr, identifier); },
         ""},
    };
    for (const auto &c : cases) {
        char *armoured = nullptr;
        ASSERT_EQ(c.encrypt(&armoured), 0) << c.what;
        const Handed armour = handed(armoured);
        // rfind with position 0 tests for a prefix: each variant's armour must open with the
        // Master key header.
        EXPECT_EQ(std::string(armoured).rfind("$ZELVARON initial, clef v1 Master.", 0), 0u) << c.what;

        char *clear = nullptr;
        char *tail = nullptr;
        ASSERT_EQ(decrypterMem3(armoured, &clear, folder(), &tail), 0) << c.what;
        const Handed clearText = handed(clear), tailText = handed(tail);
        EXPECT_STREQ(clear, "Bonjour\n") << c.what;
        const std::string expectedTail =
            c.tail.empty() ? kRecipients + "#IDBEGIN#" + std::string(identifier) + "#IDEND#" : c.tail;
        EXPECT_EQ(tail, expectedTail) << c.what;
    }
    EXPECT_EQ(std::string(identifier).size(), 40u);
}

TEST_F(PlainFunctions, DecryptionVariantsHandBackTheirParameter)
{
    char *armoured = nullptr;
    ASSERT_EQ(crypterMemPriv3("texte", &armoured, kUser.c_str(), folder(), "a", "", "", "dr@exemple.fr"), 0);
    const Handed armour = handed(armoured);

    // Both buffers start as "old", so a decryption that left them untouched would fail the checks
    // below.
    char replyTo[ZELKIT_PARAM_SIZE] = "old";
    char identifier[ZELKIT_PARAM_SIZE] = "old";
    char *clear = nullptr;
    ASSERT_EQ(decrypterMemPriv3(armoured, &clear, folder(), replyTo), 0);
    // The temporary Handed frees this clear text at once, because clear is reused by the next
    // call.
    handed(clear);
    EXPECT_STREQ(replyTo, "dr@exemple.fr");
    ASSERT_EQ(decrypterMem4(armoured, &clear, folder(), identifier), 0);
    handed(clear);
    // The armour was made by crypterMemPriv3 and carries no identifier, so decrypterMem4 writes
    // the empty string.
    EXPECT_STREQ(identifier, "");
    ASSERT_EQ(decrypterMem2(armoured, &clear, folder()), 0);
    EXPECT_STREQ(handed(clear).get(), "texte");

    // A failed decryption hands back nothing.
    std::strcpy(replyTo, "old");
    // A non-null value that is never dereferenced. It proves that the failing call sets clear to
    // nullptr rather than leaving it alone.
    clear = reinterpret_cast<char *>(1);
    EXPECT_EQ(decrypterMemPriv3("pas d'armure", &clear, folder(), replyTo), -4);
    EXPECT_EQ(clear, nullptr);
    EXPECT_STREQ(replyTo, "");
}

TEST_F(PlainFunctions, WithoutAKeyFolderTheWorkingFolderHoldsTheKeys)
{
    // crypterMem and decrypterMem take no key folder, so the test depends on here to make the key
    // folder the working folder.
    const zeltest::WorkingFolder here(keys.folder());
    char *armoured = nullptr;
    ASSERT_EQ(crypterMem("dans le dossier courant", &armoured, kUser.c_str(), "a", "b", "c"), 0);
    const Handed armour = handed(armoured);
    char *clear = nullptr;
    ASSERT_EQ(decrypterMem(armoured, &clear), 0);
    EXPECT_STREQ(handed(clear).get(), "dans le dossier courant");
}

TEST_F(PlainFunctions, RawBytesKeepTheirNulBytes)
{
    // The explicit length of 5 keeps the embedded NUL bytes and the 0xFF byte that a C string
    // would cut off.
    const std::string data("a\0b\0\xFF", 5);
    char *block = nullptr;
    int32_t blockLength = 0;
    ASSERT_EQ(crypterbinaireMem2(data.data(), 5, &block, &blockLength, kUser.c_str(), folder(), 0), 0);
    const Handed blockBytes = handed(block);
    // A fixed 448 bytes of overhead: 5 bytes of data give a block of 453.
    EXPECT_EQ(blockLength, 5 + 448);
    // Two peel steps of the fixture must bring the block back to the original data.
    EXPECT_EQ(keys.peel(keys.peel(std::string(block, static_cast<std::size_t>(blockLength)))), data);

    char *back = nullptr;
    int32_t backLength = 0;
    ASSERT_EQ(decrypterbinaireMem2(block, blockLength, &back, &backLength, folder(), 0), 0);
    EXPECT_EQ(std::string(handed(back).get(), static_cast<std::size_t>(backLength)), data);
}

TEST_F(PlainFunctions, BadArgumentsGiveCodesAndNoResult)
{
    // The value 1 is a sentinel, never dereferenced. Only the cases with a status other than -50
    // must turn it into nullptr.
    char *out = reinterpret_cast<char *>(1);
    int32_t length = 7;
    const char *u = kUser.c_str();
    const char *f = folder();
    struct Case { const char *what; std::function<int()> call; int status; };
    const Case cases[] = {
        {"no result pointer", [&] { return crypterMem2("x", nullptr, u, f, "", "", ""); }, -50},
        {"no tail pointer", [&] { return decrypterMem3("x", &out, f, nullptr); }, -50},
        {"no identifier buffer", [&] { return decrypterMem4("x", &out, f, nullptr); }, -50},
        {"no reply buffer", [&] { return decrypterMemPriv3("x", &out, f, nullptr); }, -50},
        {"no reply buffer for a file", [&] { return decrypterPriv3("x", "y", f, nullptr, 0); }, -50},
        {"negative length", [&] { return crypterbinaireMem2("x", -1, &out, &length, u, f, 0); }, -50},
        {"no data", [&] { return decrypterbinaireMem2(nullptr, 4, &out, &length, f, 0); }, -50},
        {"no text at all", [&] { return decrypterMem2(nullptr, &out, f); }, -4},
        {"raw block too short", [&] { return decrypterbinaireMem2("abc", 3, &out, &length, f, 0); }, -4},
        {"no user", [&] { return crypterMem2("x", &out, nullptr, f, "", "", ""); }, -43},
        {"user beside the key folder", [&] { return crypterMem2("x", &out, "../Clefs/cabinet", f, "", "", ""); }, -43},
        {"no key folder", [&] { return crypterMem2("x", &out, u, nullptr, "", "", ""); }, -43},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.call(), c.status) << c.what;
        // Calls that fail with -50 need not touch out, for example when no result pointer is given
        // at all. After each check the sentinel is restored so the next case proves its own reset.
        if (c.status != -50) {
            EXPECT_EQ(out, nullptr) << c.what;
            out = reinterpret_cast<char *>(1);
        }
    }
}

TEST_F(PlainFunctions, FileFunctionsNameTheirTargets)
{
    const zeltest::TempDir docs;
    const std::string doc = (docs.path() / "compte-rendu").string();
    const char *d = doc.c_str();
    const char *u = kUser.c_str();
    zeltest::writeFile(doc, "R\xE9sultats\n");

    // crypter2 writes doc.zel; decrypter2 writes its output beside it with .txt added, giving
    // doc.zel.txt.
    ASSERT_EQ(crypter2(d, u, folder(), "confrere", "", "", 0), 0);
    ASSERT_EQ(decrypter2((doc + ".zel").c_str(), folder(), 0), 0);
    EXPECT_EQ(zeltest::readFile(doc + ".zel.txt"), "R\xE9sultats\n");

    ASSERT_EQ(crypterPriv3(d, (doc + ".priv").c_str(), u, folder(), "confrere", "", "", "dr@exemple.fr", 0), 0);
    char replyTo[ZELKIT_PARAM_SIZE] = "old";
    ASSERT_EQ(decrypterPriv3((doc + ".priv").c_str(), (doc + ".clair").c_str(), folder(), replyTo, 0), 0);
    EXPECT_STREQ(replyTo, "dr@exemple.fr");
    EXPECT_EQ(zeltest::readFile(doc + ".clair"), "R\xE9sultats\n");
    // Decrypting the clear source fails with -4 and still empties replyTo.
    EXPECT_EQ(decrypterPriv3(d, (doc + ".clair").c_str(), folder(), replyTo, 0), -4);
    EXPECT_STREQ(replyTo, "");

    ASSERT_EQ(crypterbinaire(d, u, folder(), 0), 0);
    // Moves the source aside so that the file decrypterbinaire recreates under the name without
    // .zqb can be told apart from the original.
    std::filesystem::rename(doc, doc + ".original");
    ASSERT_EQ(decrypterbinaire((doc + ".zqb").c_str(), folder(), 0), 0);
    EXPECT_EQ(zeltest::readFile(doc), "R\xE9sultats\n");

    // Without a key folder the keys are looked for in the working folder.
    const zeltest::WorkingFolder here(keys.folder());
    // Removed so that the check below reads the file written by this decrypter call, not the one
    // left by decrypter2.
    std::filesystem::remove(doc + ".zel.txt");
    ASSERT_EQ(crypter(d, u, "confrere", "", ""), 0);
    ASSERT_EQ(decrypter((doc + ".zel").c_str()), 0);
    EXPECT_EQ(zeltest::readFile(doc + ".zel.txt"), "R\xE9sultats\n");

    // A source that is not there leaves no target of the derived name behind.
    EXPECT_EQ(crypter((doc + ".absent").c_str(), u, "", "", ""), -1);
    // A stale target of the derived name is planted first; the failing call must remove it.
    zeltest::writeFile(doc + ".absent.zel", "ancien");
    EXPECT_EQ(crypter((doc + ".absent").c_str(), u, "", "", ""), -1);
    EXPECT_FALSE(std::filesystem::exists(doc + ".absent.zel"));
    EXPECT_EQ(crypter3(nullptr, nullptr, u, folder(), "", "", "", 0), -1);
}

TEST(SmallServices, AcknowledgementNamesTheMessageAndTheTime)
{
    EXPECT_EQ(zelkit::acknowledgementText("0123ABCD", zeltest::clockAt(2012, 3, 4, 5, 6, 7)),
              "<ACKSUIVI><ID>0123ABCD</ID><LOCALTIME>2012-03-04 05:06:07</LOCALTIME></ACKSUIVI>");
    // 249 identifier characters, plus 53 characters of fixed markup, plus the 19-character local
    // time, give 321.
    EXPECT_EQ(zelkit::acknowledgementText(std::string(249, 'A')).size(), 249u + 53u + 19u);
    // Longer than any identifier a decryption hands back: the text would outgrow the caller's buffer.
    EXPECT_EQ(zelkit::acknowledgementText(std::string(250, 'A')), "");

    char out[ZELKIT_ACKNOWLEDGEMENT_SIZE] = "old";
    // An empty or null identifier writes the empty string into out.
    GenererAccuse(nullptr, "", out);
    EXPECT_STREQ(out, "");
    GenererAccuse(nullptr, nullptr, out);
    EXPECT_STREQ(out, "");
    GenererAccuse(nullptr, "ID1", out);
    EXPECT_EQ(std::string(out).rfind("<ACKSUIVI><ID>ID1</ID><LOCALTIME>", 0), 0u);
}

TEST(SmallServices, PositionsUpperCaseAndDefaults)
{
    // MyPos gives the zero-based index of the first match, here "ca" at 2. An empty pattern gives
    // 0 and a null text gives -1.
    EXPECT_EQ(MyPos("abcabc", "ca"), 2);
    EXPECT_EQ(MyPos("abc", "x"), -1);
    EXPECT_EQ(MyPos("abc", ""), 0);
    EXPECT_EQ(MyPos(nullptr, "x"), -1);

    char text[] = "Dr. martin \xE9t\xE9 z";
    // Returns the length, 16 (11 bytes for "Dr. martin ", 3 for the accented word, 2 for " z").
    // Only ASCII letters are raised; the 0xE9 bytes stay as they are.
    EXPECT_EQ(Myupperstring(text), 16);
    EXPECT_STREQ(text, "DR. MARTIN \xE9T\xE9 Z");
    EXPECT_EQ(Myupperstring(nullptr), 0);

    char path[] = "/chemin/";
    char name[] = "cabinet";
    // ZELCheminParDefaut returns 0 and leaves the path as it was, while ZELClefParDefaut empties
    // the name.
    EXPECT_EQ(ZELCheminParDefaut(path), 0);
    EXPECT_STREQ(path, "/chemin/");
    EXPECT_EQ(ZELClefParDefaut(path, name), 0);
    EXPECT_STREQ(name, "");
    // Disposing of null must be accepted without harm.
    ZelcDisposePtr(nullptr);
}
