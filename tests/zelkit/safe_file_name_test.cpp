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

TEST(FolderFileNames, NamesOfOneOperationNeverMeet)
{
    zeltest::TempDir dir;
    const std::string folder = dir.folder();
    zelkit::FolderFileNames names(folder);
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

TEST(FolderFileNames, APlainFileFromBeforeIsReplacedALinkOrFolderIsNot)
{
    zeltest::TempDir dir;
    const std::string folder = dir.folder();
    zeltest::writeFile(folder + "ancien.pdf", "1");
    std::filesystem::create_symlink(dir.path() / "ancien.pdf", dir.path() / "lien.txt");
    std::filesystem::create_symlink(dir.path() / "nowhere" / "cible", dir.path() / "perdu.txt");
    std::filesystem::create_directory(dir.path() / "PJ");

    zelkit::FolderFileNames names(folder);
    EXPECT_EQ(names.claim("ancien.pdf"), folder + "ancien.pdf");
    EXPECT_EQ(names.claim("lien.txt"), folder + "lien-1.txt");
    EXPECT_EQ(names.claim("perdu.txt"), folder + "perdu-1.txt");
    EXPECT_EQ(names.claim("PJ"), folder + "PJ-1");
}

} // namespace
