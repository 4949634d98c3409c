/*
 * Tests how names received from a sender become file names on disk. safeLeafName is checked
 * against a table of raw names: it must keep only the final component and drop control bytes.
 * FolderFileNames is checked for the suffix it adds, so that no two claims in one folder meet, and
 * for which entries already on disk it may reuse. The last test gives one list of names to three
 * writers: container extraction and two mail splitters. It compares the regular files each writer
 * leaves with that writer's own expected table, because each writer follows its own naming rules.
 */
#include "safe_file_name.h"

#include "cryptopj.h"
#include "mimeBrevanne.h"
#include "parseurMime2/newParseurInterface.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// One raw name and the leaf expected from it; label becomes the generated test's name, so it holds
// only letters.
struct LeafCase
{
    const char *label;
    std::string received;
    std::string expected;
};

class SafeLeafName : public testing::TestWithParam<LeafCase>
{
};

TEST_P(SafeLeafName, KeepsOnlyTheLastComponent)
{
    EXPECT_EQ(zelkit::safeLeafName(GetParam().received), GetParam().expected);
}

// The cases show these rules. Only what follows the last slash is kept, and a result of ".", ".."
// or nothing becomes empty. Control bytes such as tab, CR, LF, DEL and NUL are dropped before that
// check, so ".\n." turns into ".." and then into empty. A backslash stays as an ordinary byte.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeLeafName,
    testing::Values(LeafCase{"Plain", "lettre.pdf", "lettre.pdf"},
                    LeafCase{"AccentsAndBlanks", "compte rendu é.doc", "compte rendu é.doc"},
                    LeafCase{"ParentReference", "../x", "x"},
                    LeafCase{"DeepParentReference", "../../../etc/passwd", "passwd"},
                    LeafCase{"AbsolutePath", "/tmp/x", "x"},
                    LeafCase{"TrailingSlash", "dossier/", ""},
                    LeafCase{"Empty", "", ""},
                    LeafCase{"Dot", ".", ""},
                    LeafCase{"DotDot", "..", ""},
                    LeafCase{"DotDotAfterSlash", "a/..", ""},
                    LeafCase{"ControlCharacters", std::string("a\tb\r\nc\x7f\x01.txt"), "abc.txt"},
                    LeafCase{"NulByte", std::string("a\0b", 3), "ab"},
                    LeafCase{"OnlyControlCharacters", "\n\r", ""},
                    LeafCase{"DotsMadeByDroppedControls", ".\n.", ""},
                    LeafCase{"HiddenName", ".profil", ".profil"},
                    LeafCase{"BackslashIsAnOrdinaryCharacter", "a\\b", "a\\b"}),
    [](const testing::TestParamInfo<LeafCase> &info) { return std::string(info.param.label); });

TEST(FolderFileNames, NamesOfOneOperationNeverMeet)
{
    zeltest::TempDir dir;
    const std::string folder = dir.folder();
    zelkit::FolderFileNames names(folder);
    // Each expected path is folder followed directly by the leaf, so claim returns the folder
    // string as given with the chosen name appended.
    EXPECT_EQ(names.claim("a.pdf"), folder + "a.pdf");
    EXPECT_EQ(names.claim("a.pdf"), folder + "a-1.pdf");
    EXPECT_EQ(names.claim("a-1.pdf"), folder + "a-1-1.pdf");
    EXPECT_EQ(names.claim("a.pdf"), folder + "a-2.pdf");
    EXPECT_EQ(names.claim("notes"), folder + "notes");
    EXPECT_EQ(names.claim("notes"), folder + "notes-1");
    EXPECT_EQ(names.claim(".profil"), folder + ".profil");
    EXPECT_EQ(names.claim(".profil"), folder + ".profil-1");
    EXPECT_EQ(names.claim("x.tar.gz"), folder + "x.tar.gz");
    EXPECT_EQ(names.claim("x.tar.gz"), folder + "x.tar-1.gz");
}

// The numbering has no low cap. The first claim takes a.pdf and the nth claim after it takes
// a-n.pdf, so the 12000th claim is a-11999.pdf.
TEST(FolderFileNames, ManyFilesOfOneNameAllGetAName)
{
    zeltest::TempDir dir;
    const std::string folder = dir.folder();
    zelkit::FolderFileNames names(folder);
    std::string last;
    for (int i = 0; i < 12000; ++i)
        last = names.claim("a.pdf");
    EXPECT_EQ(last, folder + "a-11999.pdf");
}

// A regular file already in the folder may be claimed again under its own name. A symbolic link,
// whether or not its target exists, and a directory both force a numbered name.
TEST(FolderFileNames, APlainFileFromBeforeIsReplacedALinkOrFolderIsNot)
{
    zeltest::TempDir dir;
    const std::string folder = dir.folder();
    zeltest::writeFile(folder + "ancien.pdf", "1");
    // lien.txt points at a real regular file, so a check that followed the link would see a
    // regular file and reuse the name.
    std::filesystem::create_symlink(dir.path() / "ancien.pdf", dir.path() / "lien.txt");
    // perdu.txt points at nothing, yet it still holds its name in the folder.
    std::filesystem::create_symlink(dir.path() / "nowhere" / "cible", dir.path() / "perdu.txt");
    std::filesystem::create_directory(dir.path() / "PJ");

    zelkit::FolderFileNames names(folder);
    EXPECT_EQ(names.claim("ancien.pdf"), folder + "ancien.pdf");
    EXPECT_EQ(names.claim("lien.txt"), folder + "lien-1.txt");
    EXPECT_EQ(names.claim("perdu.txt"), folder + "perdu-1.txt");
    EXPECT_EQ(names.claim("PJ"), folder + "PJ-1");
}

// What one writer of received files made of a list of names: its status, and for each name the file it was
// written to ("" when it was not written).
struct Named
{
    // The value the writer's call is expected to return: 0, or a named error code.
    int status;
    // Indexed like the received names; an empty string means that name left no file.
    std::vector<std::string> files;
};

// Each name given to the three writers that name files after a sender: the extraction of an attachment container
// and the two mail splitters (their attachment folder). Each has rules of its own, which this table holds apart.
struct NamingCase
{
    const char *label;
    std::vector<std::string> received;
    // One expected outcome per writer, in the order the writers run in the test body.
    Named extracted;
    Named split;
    Named parsed;
};

// Maps each regular file's leaf name to its contents; directories are skipped, so a folder a
// writer creates does not count as output.
std::map<std::string, std::string> regularFilesIn(const std::filesystem::path &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = zeltest::readFile(entry.path());
    return files;
}

// The nth received name's bytes are its number, so that each file shows which name it came from.
std::map<std::string, std::string> expectedFiles(const std::vector<std::string> &files)
{
    std::map<std::string, std::string> expected;
    // Names that produced no file are skipped, so several of them add nothing to the map and
    // cannot collide in it.
    for (size_t i = 0; i < files.size(); ++i)
        if (!files[i].empty())
            expected[files[i]] = std::to_string(i);
    return expected;
}

// Compares the status and the whole set of files in the folder, so an extra or missing file fails
// just as wrong contents do; label tells which case and writer failed.
void expectNamed(const std::string &label, int status, const std::filesystem::path &folder, const Named &named)
{
    EXPECT_EQ(status, named.status) << label;
    EXPECT_EQ(regularFilesIn(folder), expectedFiles(named.files)) << label;
}

TEST(FreeFileNames, EachWriterKeepsItsOwnNamingRules)
{
    // Lengths around the long-name limit. For the first splitter, a 250-byte stem plus .pdf is 254
    // bytes, and its numbered copy shortens the stem to 249 so that "-1.pdf" brings it to 255. A
    // 300-byte stem is cut to 251 plus .pdf, also 255. Extraction instead cuts every such name to
    // 200 bytes with no extension. The second splitter writes only the first name and returns
    // kDemime2PartNotCreated.
    const std::string n200(200, 'n'), n249(249, 'n'), n250(250, 'n'), n251(251, 'n'), n300(300, 'n');
    // For the first splitter an extension counts only up to 16 bytes with its dot, so
    // ".0123456789abcdef" (17 bytes) takes the -1 after it. That splitter also numbers its own
    // part names such as corps.txt on first use. For an empty name or "..", extraction names the
    // file by its position plus one, the first splitter adds .txt to that, and the second splitter
    // writes nothing.
    const NamingCase cases[] = {
        {"ExtensionsUpTo16BytesCountForTheSplitter",
         {"a.0123456789abcde", "a.0123456789abcde", "b.0123456789abcdef", "b.0123456789abcdef"},
         {0, {"a.0123456789abcde", "a-1.0123456789abcde", "b.0123456789abcdef", "b-1.0123456789abcdef"}},
         {0, {"a.0123456789abcde", "a-1.0123456789abcde", "b.0123456789abcdef", "b.0123456789abcdef-1"}},
         {0, {"a.0123456789abcde", "a-1.0123456789abcde", "b.0123456789abcdef", "b-1.0123456789abcdef"}}},
        {"HiddenNamesAndDoubleExtensions",
         {".profil", ".profil", "x.tar.gz", "x.tar.gz"},
         {0, {".profil", ".profil-1", "x.tar.gz", "x.tar-1.gz"}},
         {0, {".profil", ".profil-1", "x.tar.gz", "x.tar-1.gz"}},
         {0, {".profil", ".profil-1", "x.tar.gz", "x.tar-1.gz"}}},
        {"TheSplittersOwnNames",
         {"corps.txt", "corps.html", "message.rtf", "smime.p7m"},
         {0, {"corps.txt", "corps.html", "message.rtf", "smime.p7m"}},
         {0, {"corps-1.txt", "corps-1.html", "message-1.rtf", "smime-1.p7m"}},
         {0, {"corps.txt", "corps-1.html", "message.rtf", "smime.p7m"}}},
        {"NamesWithNothingUsable",
         {"", "..", "1", "1"},
         {0, {"1", "2", "1-1", "1-2"}},
         {0, {"1.txt", "2.txt", "1", "1-1"}},
         {0, {"", "", "1", "1-1"}}},
        {"LongNames",
         {n250 + ".pdf", n250 + ".pdf", n300 + ".pdf"},
         {0, {n200, n200 + "-1", n200 + "-2"}},
         {0, {n250 + ".pdf", n249 + "-1.pdf", n251 + ".pdf"}},
         {zelkit::kDemime2PartNotCreated, {n250 + ".pdf", "", ""}}},
        {"NamesNotInUtf8",
         {"r\xE9sum\xE9.pdf"},
         {0, {"r\xE9sum\xE9.pdf"}},
         {0, {"r\xC3\xA9sum\xC3\xA9.pdf"}},
         {0, {"r\xC3\xA9sum\xC3\xA9.pdf"}}},
    };
    // Each case gets a fresh temporary folder, so neither the cases nor the three writers see each
    // other's files.
    for (const NamingCase &c : cases) {
        zeltest::TempDir dir;
        zelkit::TypPieceJointe container;
        // The container and the MIME message carry the same names in the same order. The body of
        // the ith part is the text of i, which expectedFiles relies on.
        std::string message = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
        for (size_t i = 0; i < c.received.size(); ++i) {
            // AddBlock takes the data first and the name second: here the data is the index text.
            ASSERT_EQ(container.AddBlock(zelkit::TypInfo{}, std::to_string(i), c.received[i]), 0);
            // The name goes between quotes with no escaping, so the received names in the table
            // contain no quote character.
            message += "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\""
                + c.received[i] + "\"\r\n\r\n" + std::to_string(i) + "\r\n";
        }
        message += "--b--\r\n";
        // The writers are given folders that already exist. Each splitter writes into a PJBrutes
        // folder under its own output folder.
        for (const char *folder : {"extracted", "split/PJBrutes", "parsed/PJBrutes"})
            std::filesystem::create_directories(dir.path() / folder);

        expectNamed(std::string(c.label) + " extracted",
                    zelkit::ZELExtractFiles(container, dir.folder() + "extracted/"), dir.path() / "extracted",
                    c.extracted);
        const std::string split = dir.folder() + "split/", splitPj = split + "PJBrutes/";
        expectNamed(std::string(c.label) + " split", zelkit::BrevanneDemimer(message, split, splitPj, splitPj, 0),
                    dir.path() / "split/PJBrutes", c.split);
        // Unlike the first splitter, the second one is given its folders without a trailing slash.
        const std::string parsed = dir.folder() + "parsed", parsedPj = parsed + "/PJBrutes";
        expectNamed(std::string(c.label) + " parsed", zelkit::BrevanneDemimer2(message, parsed, parsedPj, parsedPj),
                    dir.path() / "parsed/PJBrutes", c.parsed);
    }
}

} // namespace
