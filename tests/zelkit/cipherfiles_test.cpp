/*
 * Exercises the file-level entry points of zelkit against a temporary key folder and a separate
 * temporary documents folder. The key folder holds the year's Master and user keys. Each test
 * writes source files and runs encryptTextFile, decryptTextFile, encryptDataFile or
 * decryptDataFile. It then checks the returned status, the target's bytes, the names left in the
 * documents folder and whether either key file changed. Key files are compared as whole byte
 * strings before and after each call, so a failure that still advanced an offset or a counter
 * shows up. Encryption is given a time source in 2012, the year of the keys the fixture adds.
 */
#include "binascii.h"
#include "cipherfiles.h"
#include "fixed_clock.h"
#include "key_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

using zeltest::KeyFolder;
using zeltest::KeySpec;
using zeltest::readFile;
using zeltest::writeFile;
namespace fs = std::filesystem;

namespace {

// Year of both fixture keys; the verbose output shows it as 112, the year less 1900.
constexpr int32_t kYear = 2012;
const std::string kUser = "drmartin";
// Passed to every encryption so that its year matches the keys added by the fixture.
const zelkit::LocalTimeSource inMarch2012 = zeltest::clockAt(kYear);

// A key folder with the year's keys, and a folder of documents beside it.
class CipherFiles : public testing::Test
{
protected:
    CipherFiles()
    {
        // Master starts at counter 56, so the first message it seals shows MID 57; the user key
        // shows MID 1 after its first message.
        keys.add(KeySpec{.name = "Master", .year = kYear, .lenkey = 1000, .nummessage = 56, .seed = 1});
        keys.add(KeySpec{.name = kUser, .year = kYear, .lenkey = 777, .offset = 5, .seed = 2});
    }

    std::string doc(const std::string &name) const { return (docs.path() / name).string(); }
    // Both key files' bytes joined; comparing this before and after a call detects any change to
    // either key, offsets and counters included.
    std::string keyFiles() const
    {
        return readFile(keys.keyPath("Master", kYear)) + readFile(keys.keyPath(kUser, kYear));
    }
    // Names in the documents folder, so a test can see that a failing call left no target,
    // temporary or partial file behind.
    std::set<std::string> docNames() const
    {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(docs.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Encrypts to the fixed recipient "dupont" with empty cc, bcc and parameters, quietly, and
    // returns the library's status.
    int encryptText(const std::string &source, const std::string &target, std::string_view user = kUser)
    {
        return zelkit::encryptTextFile(source, target, user, keys.folder(), "dupont", "", "", "", false, inMarch2012);
    }
    // Decrypts quietly; the envelope tail the library hands back is discarded.
    int decryptText(const std::string &source, const std::string &target)
    {
        std::string tail;
        return zelkit::decryptTextFile(source, target, keys.folder(), tail, false);
    }

    KeyFolder keys;
    zeltest::TempDir docs;
};

} // namespace

TEST_F(CipherFiles, TextFileCarriesItsRecipientsAsGiven)
{
    writeFile(doc("lettre.txt"), "caf\xE9\r\nfin");
    // Recipient with a byte outside ASCII, a cc, and a parameter string, to see which parts are
    // converted.
    ASSERT_EQ(zelkit::encryptTextFile(doc("lettre.txt"), doc("lettre.zel"), kUser, keys.folder(), "d\xE9st", "cc",
                                      "", "#XBEGIN#1#XEND#", false, inMarch2012),
              0);
    const std::string armoured = readFile(doc("lettre.zel"));
    const std::string head = "$ZELVARON initial, clef v1 Master.112 MID 57\n"
                             "$ZELVARON initial, clef v1 drmartin.112 MID 1\n\n#BINASCII1#\n";
    ASSERT_EQ(armoured.substr(0, head.size()), head);
    EXPECT_EQ(armoured.back(), '\n');

    // Only the text is in the network's character set: the recipient part and the parameters go as they are given,
    // and no identifier is added.
    std::string payload;
    // Strips the armour, then peels the user layer and the Master layer; the CR LF has become a
    // single CR inside.
    ASSERT_EQ(zelkit::ASCIIToBin(armoured, payload), 0);
    EXPECT_EQ(keys.peel(keys.peel(payload)), "caf\x8E\rfin#DESTBEGIN#d\xE9st,cc,#DESTEND##XBEGIN#1#XEND#");

    std::string tail = "old";
    // An empty target name makes decryption write beside the source with ".txt" added; the tail
    // passed in as "old" is replaced.
    ASSERT_EQ(zelkit::decryptTextFile(doc("lettre.zel"), "", keys.folder(), tail, false), 0);
    EXPECT_EQ(readFile(doc("lettre.zel.txt")), "caf\xE9\nfin");
    // Decryption reads the whole envelope as the network's character set: é (E9) arrives as È (C8).
    EXPECT_EQ(tail, "#DESTBEGIN#d\xC8st,cc,#DESTEND##XBEGIN#1#XEND#");
}

// Every failure case must return its status, leave exactly the four names in the documents folder,
// and leave both key files byte for byte.
TEST_F(CipherFiles, FailuresLeaveNoTargetAndMoveNoKey)
{
    writeFile(doc("texte.txt"), "Bonjour");
    ASSERT_EQ(encryptText(doc("texte.txt"), doc("bon.zel")), 0);
    std::string damaged = readFile(doc("bon.zel"));
    // Flips the low bit of one armoured character a little past the marker, so the armour is still
    // found but no longer matches its content.
    damaged[damaged.find("#BINASCII1#") + 20] ^= 1;
    writeFile(doc("abime.zel"), damaged);
    fs::create_directory(doc("dossier"));
    const std::set<std::string> before = {"texte.txt", "bon.zel", "abime.zel", "dossier"};

    // Each case runs once against a stale target and once against a target inside a directory that
    // does not exist.
    struct Case { const char *what; std::function<int(const std::string &target)> run; int status; };
    const Case cases[] = {
        {"missing source", [&](const std::string &t) { return encryptText(doc("absent.txt"), t); }, -1},
        {"folder as source", [&](const std::string &t) { return encryptText(doc("dossier"), t); }, -1},
        {"user without a key", [&](const std::string &t) { return encryptText(doc("texte.txt"), t, "inconnu"); }, -43},
        {"user name with a path", [&](const std::string &t) { return encryptText(doc("texte.txt"), t, "../x"); }, -43},
        {"raw file, missing source",
         [&](const std::string &t) {
             return zelkit::encryptDataFile(doc("absent"), t, kUser, keys.folder(), false, inMarch2012);
         },
         -1},
        {"armour with a changed character", [&](const std::string &t) { return decryptText(doc("abime.zel"), t); }, -3},
        {"no armour", [&](const std::string &t) { return decryptText(doc("texte.txt"), t); }, -4},
    };
    for (const auto &c : cases) {
        // A target left by an earlier run is not taken for this run's result.
        writeFile(doc("cible"), "ancien");
        const std::string keysBefore = keyFiles();
        EXPECT_EQ(c.run(doc("cible")), c.status) << c.what;
        // before lacks "cible", so this also checks that the stale target written above does not
        // survive the failing call.
        EXPECT_EQ(docNames(), before) << c.what;
        EXPECT_EQ(keyFiles(), keysBefore) << c.what;
        // A target that cannot be written is found out before any key moves.
        EXPECT_NE(c.run(doc("absent/cible")), 0) << c.what;
        EXPECT_EQ(keyFiles(), keysBefore) << c.what;
    }
    const std::string keysBefore = keyFiles();
    // A valid source with an unwritable target fails with -1, the status a missing source gives.
    EXPECT_EQ(encryptText(doc("texte.txt"), doc("absent/cible")), -1);
    EXPECT_EQ(keyFiles(), keysBefore);
    EXPECT_EQ(docNames(), before);
}

TEST_F(CipherFiles, DiskFullHalfWayThroughTheArmourMovesNoKey)
{
    // The armoured text goes into the file as it is made: a write that fails after the first pieces (a file size
    // limit, in a child process) leaves no target and both key files as they were; the next run encrypts.
    std::string text;
    // At least 1 MiB of text, four times the 256 KiB file size limit set in the child, so the
    // limit is hit after some pieces are written.
    while (text.size() < (1 << 20))
        text += "Compte rendu du 12 mars, r\xE9sultats normaux.\r\n";
    writeFile(doc("long.txt"), text);
    const std::string keysBefore = keyFiles();
    const auto failsCleanly = [&] {
        // Ignoring SIGXFSZ makes an oversize write return an error instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 << 10, 256 << 10};
        // Every condition is checked inside the child, where the limit applies; the parent repeats
        // the key check afterwards without it.
        return setrlimit(RLIMIT_FSIZE, &limit) == 0 && encryptText(doc("long.txt"), doc("long.zel")) == -1 &&
               !fs::exists(doc("long.zel")) && keyFiles() == keysBefore &&
               docNames() == std::set<std::string>{"long.txt"};
    };
    // EXPECT_EXIT runs this in a child process, so setrlimit never limits the test process;
    // std::_Exit hands the result back as the exit code without running atexit handlers or static
    // destructors.
    EXPECT_EXIT(std::_Exit(failsCleanly() ? 0 : 1), testing::ExitedWithCode(0), "");

    EXPECT_EQ(keyFiles(), keysBefore);
    // With no limit in the parent, the same files now encrypt and decrypt.
    ASSERT_EQ(encryptText(doc("long.txt"), doc("long.zel")), 0);
    ASSERT_EQ(decryptText(doc("long.zel"), doc("retour.txt")), 0);
    std::string back = text;
    // Turns each CR LF into LF, the form decryption writes back.
    for (size_t at; (at = back.find("\r\n")) != std::string::npos;)
        back.replace(at, 2, "\n");
    EXPECT_EQ(readFile(doc("retour.txt")), back);
}

TEST_F(CipherFiles, SourceAsItsOwnTargetIsReplacedOnlyOnSuccess)
{
    writeFile(doc("note.txt"), "sur place\n");
    // An unknown user fails with -43 and plain text fails decryption with -4; in both cases the
    // shared source/target keeps its bytes.
    EXPECT_EQ(encryptText(doc("note.txt"), doc("note.txt"), "inconnu"), -43);
    EXPECT_EQ(readFile(doc("note.txt")), "sur place\n");
    EXPECT_EQ(decryptText(doc("note.txt"), doc("note.txt")), -4);
    EXPECT_EQ(readFile(doc("note.txt")), "sur place\n");

    // On success the armour replaces the source in place, and decrypting in place restores the
    // text with no other file left.
    ASSERT_EQ(encryptText(doc("note.txt"), doc("note.txt")), 0);
    EXPECT_EQ(readFile(doc("note.txt")).rfind("$ZELVARON", 0), 0u);
    ASSERT_EQ(decryptText(doc("note.txt"), doc("note.txt")), 0);
    EXPECT_EQ(readFile(doc("note.txt")), "sur place\n");
    EXPECT_EQ(docNames(), std::set<std::string>{"note.txt"});
}

TEST_F(CipherFiles, LinkInTheTargetsPlaceIsReplacedNotWrittenThrough)
{
    writeFile(doc("texte.txt"), "Bonjour");
    writeFile(doc("autre"), "intact");
    // "cible" is a symbolic link to "autre"; encryption must put a regular file in its place
    // rather than write into "autre".
    fs::create_symlink(doc("autre"), doc("cible"));
    ASSERT_EQ(encryptText(doc("texte.txt"), doc("cible")), 0);
    EXPECT_EQ(readFile(doc("autre")), "intact");
    EXPECT_FALSE(fs::is_symlink(doc("cible")));
}

TEST_F(CipherFiles, RawFilesComeBackBesideTheirBlock)
{
    struct Case { const char *what; std::string data, arrives; };
    // data is what gets encrypted, arrives what decryption writes back; a recipient part at the
    // end of raw data is removed, leaving "abc".
    const Case cases[] = {
        {"any bytes", std::string("%PDF\0\x01\xFF", 7) + std::string(3000, 'x'), std::string("%PDF\0\x01\xFF", 7) +
                                                                                     std::string(3000, 'x')},
        {"a recipient part at the end", "abc#DESTBEGIN#x,,#DESTEND#", "abc"},
    };
    for (const auto &c : cases) {
        writeFile(doc("lettre.pdf"), c.data);
        ASSERT_EQ(zelkit::encryptDataFile(doc("lettre.pdf"), doc("lettre.pdf.zqb"), kUser, keys.folder(), false,
                                          inMarch2012),
                  0)
            << c.what;
        const std::string block = readFile(doc("lettre.pdf.zqb"));
        // Raw encryption adds no armour or envelope: the block is the data plus one 224-byte key
        // header per layer, hence 448.
        EXPECT_EQ(block.size(), c.data.size() + 448) << c.what;
        EXPECT_EQ(keys.peel(keys.peel(block)), c.data) << c.what;
        // The source is removed so that decryption has to write the file anew.
        fs::remove(doc("lettre.pdf"));
        // No target is given: the output is the block's path less its last four characters, so
        // "lettre.pdf.zqb" gives "lettre.pdf".
        ASSERT_EQ(zelkit::decryptDataFile(doc("lettre.pdf.zqb"), keys.folder(), false), 0) << c.what;
        EXPECT_EQ(readFile(doc("lettre.pdf")), c.arrives) << c.what;
    }

    // A path of four characters or fewer has nothing to drop: the data takes the block's place.
    const zeltest::WorkingFolder here(docs.path());
    writeFile("p.zq", "court");
    // Source and target are the same four-character path, so decryption writes the data back over
    // the block.
    ASSERT_EQ(zelkit::encryptDataFile("p.zq", "p.zq", kUser, keys.folder(), false, inMarch2012), 0);
    ASSERT_EQ(zelkit::decryptDataFile("p.zq", keys.folder(), false), 0);
    EXPECT_EQ(readFile(doc("p.zq")), "court");
}

TEST_F(CipherFiles, SourceTooLongForTheLibraryIsRefused)
{
    // Sparse: nothing is read, the length alone decides.
    writeFile(doc("enorme"), "");
    // Extends the empty file to 2^31 - 1 bytes without writing any data; encryption must refuse it
    // with -7, move no key and write no target.
    ASSERT_EQ(::truncate(doc("enorme").c_str(), 0x7FFFFFFF), 0);
    const std::string keysBefore = keyFiles();
    EXPECT_EQ(encryptText(doc("enorme"), doc("enorme.zel")), -7);
    EXPECT_EQ(keyFiles(), keysBefore);
    EXPECT_FALSE(fs::exists(doc("enorme.zel")));
}

TEST_F(CipherFiles, VerboseModeReportsEachStep)
{
    writeFile(doc("a.txt"), "abc");
    const std::string master = keys.keyPath("Master", kYear).string();
    const std::string user = keys.keyPath(kUser, kYear).string();

    testing::internal::CaptureStdout();
    ASSERT_EQ(zelkit::encryptTextFile(doc("a.txt"), doc("a.zel"), kUser, keys.folder(), "dupont", "", "", "", true,
                                      inMarch2012),
              0);
    const std::string armoured = readFile(doc("a.zel"));
    // Text of 3 bytes plus "#DESTBEGIN#dupont,,#DESTEND#" (28) makes a 31-byte envelope; one
    // 224-byte key header per layer gives 255, then 479.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Zelvaron Shell - version 1.01 - Korvex\n"
              "Source filename: " + doc("a.txt") + "\n"
              "Username       : drmartin\n"
              "keyFolderPath       : " + keys.folder() + "\n"
              "fieldto       : dupont\n"
              "fieldcc       : \n"
              "fieldbcc       : \n"
              "Len EOL=1\n"
              "Year-1900: 112\n"
              "Source Length: 3\n"
              "Master Key: " + master + "\n"
              "Crypt datalen2: 255\n"
              "GetKeyComment: $ZELVARON initial, clef v1 Master.112 MID 57\n\n"
              "User Key: " + user + "\n"
              "Crypt datalen: 479\n"
              "GetKeyComment: $ZELVARON initial, clef v1 drmartin.112 MID 1\n\n"
              "End of encoding process\n"
              "Target File: " + doc("a.zel") + "\n"
              "Target File Length: " + std::to_string(armoured.size()) + "\n");

    testing::internal::CaptureStdout();
    std::string tail;
    ASSERT_EQ(zelkit::decryptTextFile(doc("a.zel"), doc("a.clair"), keys.folder(), tail, true), 0);
    // Decryption reports the same sizes in reverse: 255 after the user layer, 31 for the envelope,
    // and 3 bytes written once the envelope is removed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ZELVARON DECRYPTAGE - v1.01 - Korvex\n"
              "Source Length: " + std::to_string(armoured.size()) + "\n"
              "UnCrypt datalen2: 255\n"
              "UnCrypt datalen: 31\n"
              "Target File: " + doc("a.clair") + "\n"
              "Target File Length: 3\n");

    testing::internal::CaptureStdout();
    // Raw data has no envelope: 3 + 224 = 227, then 227 + 224 = 451, and both counters advance
    // again, to MID 58 and MID 2.
    ASSERT_EQ(zelkit::encryptDataFile(doc("a.txt"), doc("a.txt.zqb"), kUser, keys.folder(), true, inMarch2012), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Zelvaron Shell - version 1.01 - Korvex\n"
              "Source filename: " + doc("a.txt") + "\n"
              "Username       : drmartin\n"
              "Year-1900: 112\n"
              "Source length: 3\n"
              "Master Key: " + master + "\n"
              "Crypt datalen2: 227\n"
              "GetKeyComment: $ZELVARON initial, clef v1 Master.112 MID 58\n\n"
              "User Key: " + user + "\n"
              "Crypt datalen: 451\n"
              "GetKeyComment: $ZELVARON initial, clef v1 drmartin.112 MID 2\n\n"
              "End of encoding process\n"
              "TargetFile: " + doc("a.txt.zqb") + "\n"
              "TargetFile Len: 451\n");

    testing::internal::CaptureStdout();
    // With no target name, decryption writes a.txt again, beside the block.
    ASSERT_EQ(zelkit::decryptDataFile(doc("a.txt.zqb"), keys.folder(), true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ZELVARON DECRYPTAGE - v1.02 - Korvex\n"
              "Source Length: 451\n"
              "UnCrypt datalen2: 227\n"
              "UnCrypt datalen: 3\n"
              "TargetFile: " + doc("a.txt") + "\n"
              "TargetFile Lenght: 3\n");
}
