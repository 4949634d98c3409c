/*
 * Tests attachment containers in this file. ZELCrypterPieceJointe2 packs a bar-separated list of
 * files into a clear flat form, encrypts it in two layers and writes it. ZELDecrypterPJ reads such
 * a file, removes both layers and writes each entry into a destination folder. The AttachmentTest
 * fixture supplies the year's Master and user keys, a source folder with an out subfolder, and a
 * container path. Its sealed helper encrypts hand-built flat forms so that hostile or malformed
 * contents can be extracted. Parameterized suites list failure codes, and child processes with
 * resource limits force write and memory failures; failures must leave no container, partial file
 * or changed key file.
 */
#include "container_bytes.h"
#include "cryptinterface.h"
#include "cryptopj.h"
#include "fixed_clock.h"
#include "key_folder.h"
#include "unwritable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zelkit;
using zeltest::KeyFolder;
using zeltest::KeySpec;
using zeltest::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kYear = 2012;
const std::string kUser = "drmartin";
const std::string kRecipients = "dupont,durand";

// A fixed local time in kYear, so packing picks the keys added for that year whatever the real
// date.
const zelkit::LocalTimeSource inMarch2012 = zeltest::clockAt(kYear);

std::string randomBytes(std::size_t size, unsigned seed)
{
    // A seeded generator makes the bytes reproducible; each 32-bit draw is cut to one char.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Every file of a folder, by name.
std::map<std::string, std::string> filesIn(const fs::path &folder)
{
    std::map<std::string, std::string> files;
    // Not recursive; keying by file name makes comparisons independent of directory order.
    for (const auto &item : fs::directory_iterator(folder))
        files[item.path().filename().string()] = zeltest::readFile(item.path());
    return files;
}

std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &item : fs::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

// A key folder with the year's keys, a folder of files to attach, one to extract into and the container's path.
class AttachmentTest : public testing::Test
{
protected:
    AttachmentTest()
    {
        // Master gets a 5000-byte stream and the user 3000, enough for both encryption layers in
        // these tests.
        keys.add(KeySpec{.name = "Master", .year = kYear, .lenkey = 5000, .seed = 1});
        keys.add(KeySpec{.name = kUser, .year = kYear, .lenkey = 3000, .seed = 2});
        fs::create_directory(sources.path() / "out");
        outFolder = sources.folder() + "out/";
        container = sources.folder() + "pj.zqz";
    }

    std::string source(const std::string &name, const std::string &bytes)
    {
        const fs::path path = sources.path() / name;
        zeltest::writeFile(path, bytes);
        return path.string();
    }

    int pack(std::string_view paths, const std::string &destination)
    {
        // Every pack uses the same sender, recipients and fixed clock, so only the paths and
        // destination vary.
        return ZELCrypterPieceJointe2(paths, destination, kUser, keys.folder(), kRecipients, false, inMarch2012);
    }

    int extract(const std::string &file) { return ZELDecrypterPJ(file, outFolder, keys.folder(), false); }

    // A clear flat form encrypted for the network, as a peer would send it.
    std::string sealed(const std::string &flat)
    {
        std::string block;
        // A failure here is non-fatal, so the test goes on to extract whatever was written.
        EXPECT_EQ(crypterbinaireMem2(flat, block, kUser, keys.folder(), false, inMarch2012), 0);
        const std::string path = sources.folder() + "recu.zqz";
        zeltest::writeFile(path, block);
        return path;
    }

    std::string keyFiles() const
    {
        // Both key files concatenated, so any rewrite of either one changes the result.
        return zeltest::readFile(keys.keyPath("Master", kYear)) + zeltest::readFile(keys.keyPath(kUser, kYear));
    }

    KeyFolder keys;
    TempDir sources;
    std::string outFolder;
    std::string container;
};

TEST_F(AttachmentTest, PackedFilesComeBackByteForByte)
{
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    // Covers an empty file, every byte value with a run of NULs, 5 MiB of random data and a
    // non-ASCII name.
    const std::map<std::string, std::string> files = {
        {"vide.txt", ""},
        {"binaire.dat", allBytes + std::string(10, '\0') + allBytes},
        {"grand.pdf", randomBytes(5 << 20, 7)},
        {"Compte rendu d'échographie é à ç.pdf", "%PDF-1.4 résultat"},
    };
    std::string paths;
    for (const auto &[name, bytes] : files)
        paths += (paths.empty() ? "" : "|") + source(name, bytes);

    ASSERT_EQ(pack(paths, container), 0);
    ASSERT_EQ(extract(container), 0);
    EXPECT_EQ(filesIn(outFolder), files);
}

TEST_F(AttachmentTest, ContainerHoldsTheEntriesInTheOrderGiven)
{
    const std::string paths = source("b.txt", "deux") + "|" + source("a.txt", "un");
    ASSERT_EQ(pack(paths, container), 0);

    // The file is the two layers around the clear form, nothing more.
    std::string flat;
    ASSERT_EQ(decrypterbinaireMem2(zeltest::readFile(container), flat, keys.folder(), false), 0);
    using namespace containerbytes;
    // The clear form lists the entries in the order given, not sorted by name.
    EXPECT_EQ(flat, containerbytes::container({entry("b.txt", "deux"), entry("a.txt", "un")}, kUser, kRecipients));
    // 448 is two 224-byte key headers, one per encryption layer.
    EXPECT_EQ(zeltest::readFile(container).size(), flat.size() + 448);
}

TEST_F(AttachmentTest, AnEmptyListMakesAContainerWithoutFiles)
{
    ASSERT_EQ(pack("", container), 0);
    std::string flat;
    ASSERT_EQ(decrypterbinaireMem2(zeltest::readFile(container), flat, keys.folder(), false), 0);
    // A container with no entries is 88 bytes plus the recipients text: 88 + 13 = 101 here.
    EXPECT_EQ(flat.size(), 88 + kRecipients.size());
    // Extracting a container without files is refused with -73 and writes nothing.
    EXPECT_EQ(extract(container), -73);
    EXPECT_TRUE(fs::is_empty(outFolder));
}

TEST_F(AttachmentTest, AReadOnlySourceIsPacked)
{
    const std::string path = source("protege.pdf", "lecture seule");
    zeltest::Unwritable readOnly(path);
    if (!readOnly.ok())
        GTEST_SKIP() << "the file cannot be made read-only here";

    // The result is kept and the file made writable again before an assertion can end the test.
    const int result = pack(path, container);
    readOnly.release();
    ASSERT_EQ(result, 0);
    ASSERT_EQ(extract(container), 0);
    EXPECT_EQ(zeltest::readFile(outFolder + "protege.pdf"), "lecture seule");
}

struct PackFailure
{
    const char *label;
    // A struct default refers to kUser and kRecipients, so cases only name the sender or
    // recipients they change.
    std::string paths; // "@" stands for the folder of the sources
    int expected;
    std::string user = kUser;
    std::string recipients = kRecipients;
};

void PrintTo(const PackFailure &failure, std::ostream *out)
{
    *out << failure.label;
}

class PackFailures : public AttachmentTest, public testing::WithParamInterface<PackFailure>
{
};

TEST_P(PackFailures, LeaveNoContainerAndNoKeyFileChanged)
{
    source("a.txt", "a");
    source("b.txt", "b");
    // The named pipe exists for the Pipe case; a.txt and b.txt exist for every case.
    mkfifo((sources.path() / "tube").c_str(), 0600);
    std::string paths = GetParam().paths;
    // Replaces each "@" with the source folder path.
    for (std::size_t at; (at = paths.find('@')) != std::string::npos;)
        paths.replace(at, 1, sources.folder());
    const std::string before = keyFiles();

    EXPECT_EQ(ZELCrypterPieceJointe2(paths, container, GetParam().user, keys.folder(), GetParam().recipients, false,
                                     inMarch2012),
              GetParam().expected);
    EXPECT_FALSE(fs::exists(container));
    EXPECT_EQ(keyFiles(), before);
}

// -43 is returned for any piece that is empty or is not a readable regular file, and for a sender
// without a key of the year. -50 is returned for a 64-character sender or a 10000-character
// recipient list.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackFailures,
    testing::Values(PackFailure{"MissingFile", "@a.txt|@absent.txt", -43},
                    PackFailure{"EmptyPiece", "@a.txt||@b.txt", -43},
                    PackFailure{"LeadingBar", "|@a.txt", -43},
                    PackFailure{"TrailingBar", "@a.txt|", -43},
                    // "/…/a.txt|b.txt" was one path holding a bar: the first piece names a real file, the second
                    // would be looked for in the current folder.
                    PackFailure{"PathHoldingABar", "@a.txt|b.txt", -43},
                    PackFailure{"Folder", "@", -43},
                    PackFailure{"Pipe", "@tube", -43},
                    PackFailure{"NoUserKeyOfTheYear", "@a.txt", -43, "inconnu"},
                    PackFailure{"SenderTooLong", "@a.txt", -50, std::string(64, 'k')},
                    PackFailure{"RecipientsTooLong", "@a.txt", -50, kUser, std::string(10000, 'r')}),
    [](const testing::TestParamInfo<PackFailure> &info) { return std::string(info.param.label); });

TEST_F(AttachmentTest, MoreThanAThousandFilesAreRefused)
{
    std::string paths;
    // Indices 0 to 1000 inclusive make 1001 files, one over the limit.
    for (int i = 0; i <= 1000; ++i)
        paths += (i ? "|" : "") + source("f" + std::to_string(i), "");
    EXPECT_EQ(pack(paths, container), -33);
    EXPECT_FALSE(fs::exists(container));
}

TEST_F(AttachmentTest, DestinationThatCannotBeCreated)
{
    // The parent folder of the destination does not exist, giving -13.
    EXPECT_EQ(pack(source("a.txt", "a"), sources.folder() + "absent/pj.zqz"), -13);
}

// In a child process: from here on, no file may grow beyond 64 KiB, so that longer writes fail half-way.
void limitFileSize()
{
    // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 << 10, 64 << 10};
    // 64 << 10 = 65536 bytes for both the soft and the hard limit.
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(AttachmentTest, FailedWriteLeavesNoPartialContainer)
{
    const std::string path = source("grand.bin", randomBytes(1 << 20, 3));
    const auto failsCleanly = [&] {
        limitFileSize();
        // A 1 MiB random source makes a container well past 64 KiB, so the write fails and the
        // partial file must be gone.
        return pack(path, container) == -24 && !fs::exists(container);
    };
    // The limit applies only in the EXPECT_EXIT child; _Exit ends it at once with the verdict,
    // skipping destructors and atexit handlers.
    EXPECT_EXIT(std::_Exit(failsCleanly() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST_F(AttachmentTest, FailedWriteRemovesThePartialDocument)
{
    // Packed with no limit; the extraction below runs in a child where the 1 MiB entry cannot be
    // written.
    ASSERT_EQ(pack(source("petit.txt", "petit") + "|" + source("grand.bin", randomBytes(1 << 20, 4)), container),
              0);
    const auto failsCleanly = [&] {
        limitFileSize();
        const std::map<std::string, std::string> firstOnly = {{"petit.txt", "petit"}};
        // The small first entry stays fully written, and the failed second one is removed.
        return extract(container) == -24 && filesIn(outFolder) == firstOnly;
    };
    EXPECT_EXIT(std::_Exit(failsCleanly() ? 0 : 1), testing::ExitedWithCode(0), "");
}

// In a child process: from here on, the process may map only this many more bytes.
void limitAddressSpace(std::size_t more)
{
    // The first field of statm is the process's size in pages; times the page size plus more gives
    // the new address-space cap.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t size = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + more;
    const rlimit limit{size, size};
    setrlimit(RLIMIT_AS, &limit);
}

TEST_F(AttachmentTest, SizeLimitIsTestedBeforeReading)
{
    // Sparse files: no disk space is used, and the longer one is refused before a byte of it is read.
    const std::string atLimit = sources.folder() + "limite.zqz";
    const std::string beyond = sources.folder() + "trop.zqz";
    zeltest::writeFile(atLimit, "");
    // 199,999,999 bytes is accepted and 200,000,000 refused, so the limit lies between them;
    // resizing leaves both files sparse.
    fs::resize_file(atLimit, 199'999'999);
    zeltest::writeFile(beyond, "");
    fs::resize_file(beyond, 200'000'000);

    // With too little memory left to read it, the longer file still gives -53, not -7: its length came first.
    const auto refusedUnread = [&] {
        limitAddressSpace(64 << 20);
        return extract(beyond) == -53 && pack(beyond, container) == -53 && !fs::exists(container);
    };
    EXPECT_EXIT(std::_Exit(refusedUnread() ? 0 : 1), testing::ExitedWithCode(0), "");

    // Accepted, read, and then refused by the cipher: its header is no key header of version 1.
    EXPECT_EQ(extract(atLimit), -6);
}

TEST_F(AttachmentTest, UnreadableContainerFiles)
{
    // A missing file gives -43, and ten bytes, shorter than a key header, give -4.
    EXPECT_EQ(extract(sources.folder() + "absent.zqz"), -43);
    EXPECT_EQ(extract(source("court.zqz", "trop court")), -4);
    EXPECT_TRUE(fs::is_empty(outFolder));
}

TEST_F(AttachmentTest, ReceivedNamesStayInTheDestinationFolder)
{
    using namespace containerbytes;
    const fs::path outside = sources.path() / "dehors.txt";
    // Directory parts are dropped and the last component kept. A taken name gets "-1" before its
    // extension, and control characters are removed. 250 letters plus ".txt" are cut to 200
    // characters, losing the extension.
    const std::string flat = containerbytes::container({
        entry("../dehors.txt", "1"),
        entry(outside.string(), "2"),
        entry("../../../../../../../../tmp/x.txt", "3"),
        entry("double.txt", "4"),
        entry("double.txt", "5"),
        entry("ligne\r\ncoupée\x01.txt", "6"),
        entry(std::string(250, 'n') + ".txt", "7"),
    });
    ASSERT_EQ(extract(sealed(flat)), 0);
    EXPECT_EQ(filesIn(outFolder), (std::map<std::string, std::string>{
                                      {"dehors.txt", "1"},
                                      {"dehors-1.txt", "2"},
                                      {"x.txt", "3"},
                                      {"double.txt", "4"},
                                      {"double-1.txt", "5"},
                                      {"lignecoupée.txt", "6"},
                                      {std::string(200, 'n'), "7"},
                                  }));
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(AttachmentTest, EntriesWithoutAUsableNameAreKeptUnderACounter)
{
    using namespace containerbytes;
    // Entries whose name is empty, ".", ".." or "../" are written under counters 1 to 4 in order.
    // The real name "1" then collides with a counter name and becomes "1-1".
    const std::string flat = containerbytes::container({
        entry("a.txt", "a"),
        entry("", "vide"),
        entry(".", "point"),
        entry("..", "points"),
        entry("../", "dossier"),
        entry("1", "nomme 1"),
        entry("b.txt", "b"),
    });
    ASSERT_EQ(extract(sealed(flat)), 0);
    EXPECT_EQ(filesIn(outFolder), (std::map<std::string, std::string>{
                                      {"a.txt", "a"},
                                      {"1", "vide"},
                                      {"2", "point"},
                                      {"3", "points"},
                                      {"4", "dossier"},
                                      {"1-1", "nomme 1"},
                                      {"b.txt", "b"},
                                  }));
    EXPECT_EQ(namesIn(sources.path()), (std::set<std::string>{"out", "recu.zqz"}));
}

TEST_F(AttachmentTest, ExtractingAgainRefreshesTheFiles)
{
    // A regular file already at the name is overwritten, both times, instead of getting a "-1"
    // name.
    zeltest::writeFile(outFolder + "lettre.pdf", "ancienne version");
    ASSERT_EQ(pack(source("lettre.pdf", "nouvelle"), container), 0);
    ASSERT_EQ(extract(container), 0);
    ASSERT_EQ(extract(container), 0);
    EXPECT_EQ(filesIn(outFolder), (std::map<std::string, std::string>{{"lettre.pdf", "nouvelle"}}));
}

TEST_F(AttachmentTest, ALinkInTheDestinationIsNotFollowed)
{
    const fs::path outside = sources.path() / "dehors.txt";
    zeltest::writeFile(outside, "intact");
    // A symbolic link at the name counts as taken: its target stays as it was and the entry goes
    // to lettre-1.pdf.
    fs::create_symlink(outside, outFolder + "lettre.pdf");
    ASSERT_EQ(pack(source("lettre.pdf", "nouvelle"), container), 0);
    ASSERT_EQ(extract(container), 0);
    EXPECT_EQ(zeltest::readFile(outside), "intact");
    EXPECT_EQ(zeltest::readFile(outFolder + "lettre-1.pdf"), "nouvelle");
}

struct ExtractFailure
{
    const char *label;
    std::string flat;
    int expected;
    // Files expected in the destination when the error is returned; empty by default.
    std::map<std::string, std::string> written = {};
};

void PrintTo(const ExtractFailure &failure, std::ostream *out)
{
    *out << failure.label;
}

class ExtractFailures : public AttachmentTest, public testing::WithParamInterface<ExtractFailure>
{
};

TEST_P(ExtractFailures, GiveTheirCodeAndWriteNoMore)
{
    EXPECT_EQ(extract(sealed(GetParam().flat)), GetParam().expected);
    EXPECT_EQ(filesIn(outFolder), GetParam().written);
    // Beside the destination folder, only the received container.
    EXPECT_EQ(namesIn(sources.path()), (std::set<std::string>{"out", "recu.zqz"}));
}

std::string withCount(uint32_t count, const std::string &entries)
{
    using namespace containerbytes;
    // The count is given apart from the entries, so cases can claim more or fewer entries than
    // follow; the final zero word ends the form.
    return head(kUser, kRecipients) + be32(count) + entries + be32(0);
}

std::string manyEntries(int count)
{
    std::string entries;
    for (int i = 0; i < count; ++i)
        entries += containerbytes::entry("f" + std::to_string(i), "x");
    return entries;
}

using containerbytes::be32;
using containerbytes::entry;
using containerbytes::infoBlock;

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFailures,
    testing::Values(
        ExtractFailure{"NotAContainer", "des octets quelconques, assez nombreux pour passer les 72 premiers octets", -73},
        ExtractFailure{"MoreThan1000Files", withCount(1001, manyEntries(1001)), -73},
        ExtractFailure{"SenderWithoutNul", "ZELC-200" + be32(1) + std::string(64, 'S') + be32(0) + be32(1) +
                                               entry("a", "1") + be32(0),
                       -73},
        ExtractFailure{"NegativeNameLength", withCount(1, infoBlock(1) + be32(0x80000000) + "a1"), -73},
        ExtractFailure{"HugeDataLength", withCount(1, infoBlock(0x7FFFFFFF) + be32(1) + "a1"), -73},
        ExtractFailure{"TruncatedEntry", withCount(2, entry("a", "1") + infoBlock(10) + be32(1) + "b"), -73},
        ExtractFailure{"Version2", containerbytes::container({entry("a", "1")}, kUser, kRecipients, 2), -16}),
    [](const testing::TestParamInfo<ExtractFailure> &info) { return std::string(info.param.label); });

TEST(ZELGetFichierNameFromFullPath, TakesTheLastComponentOfAProperPath)
{
    // A proper path gives everything after its last "/", or the whole string when it holds none.
    EXPECT_EQ(ZELGetFichierNameFromFullPath("/Users/dr/Documents/lettre.pdf"), "lettre.pdf");
    EXPECT_EQ(ZELGetFichierNameFromFullPath("dossier/lettre.pdf"), "lettre.pdf");
    EXPECT_EQ(ZELGetFichierNameFromFullPath("lettre.pdf"), "lettre.pdf");
    // A "/" in first or last place gives the whole path.
    EXPECT_EQ(ZELGetFichierNameFromFullPath("/lettre.pdf"), "/lettre.pdf");
    EXPECT_EQ(ZELGetFichierNameFromFullPath("/Users/dr/dossier/"), "/Users/dr/dossier/");
}

} // namespace
