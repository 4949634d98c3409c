#include "safe_file_name.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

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

TEST(UnusedPathInFolder, CountsBeforeTheExtensionOnAClash)
{
    zeltest::TempDir dir;
    const std::string folder = dir.folder();
    EXPECT_EQ(zelkit::unusedPathInFolder(folder, "a.pdf"), folder + "a.pdf");

    zeltest::writeFile(folder + "a.pdf", "1");
    EXPECT_EQ(zelkit::unusedPathInFolder(folder, "a.pdf"), folder + "a-1.pdf");
    zeltest::writeFile(folder + "a-1.pdf", "2");
    EXPECT_EQ(zelkit::unusedPathInFolder(folder, "a.pdf"), folder + "a-2.pdf");

    zeltest::writeFile(folder + "notes", "3");
    EXPECT_EQ(zelkit::unusedPathInFolder(folder, "notes"), folder + "notes-1");
    zeltest::writeFile(folder + ".profil", "4");
    EXPECT_EQ(zelkit::unusedPathInFolder(folder, ".profil"), folder + ".profil-1");
    zeltest::writeFile(folder + "x.tar.gz", "5");
    EXPECT_EQ(zelkit::unusedPathInFolder(folder, "x.tar.gz"), folder + "x.tar-1.gz");
}

TEST(UnusedPathInFolder, ADanglingLinkOrAFolderIsAClashToo)
{
    zeltest::TempDir dir;
    const std::string folder = dir.folder();
    std::filesystem::create_symlink(dir.path() / "nowhere" / "cible", dir.path() / "lien.txt");
    EXPECT_EQ(zelkit::unusedPathInFolder(folder, "lien.txt"), folder + "lien-1.txt");
    std::filesystem::create_directory(dir.path() / "PJ");
    EXPECT_EQ(zelkit::unusedPathInFolder(folder, "PJ"), folder + "PJ-1");
}

} // namespace
