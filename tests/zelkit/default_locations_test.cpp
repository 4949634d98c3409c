/*
 * Tests how defaultKeyName picks a user's key name from the "Clefs" folder for a given year
 * suffix. Each test gets a fresh temporary folder with an empty Clefs subfolder, fills it with
 * empty files, and checks the status (0, -1 or -2) and the name, which is cleared whenever no key
 * is found.
 */
#include "default_locations.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class DefaultKeyName : public ::testing::Test
{
protected:
    // Created before every test, so only NoKeyFolderGivesMinusOne, which uses a second empty
    // folder, sees a missing Clefs.
    void SetUp() override { std::filesystem::create_directory(keys()); }
    std::filesystem::path keys() const { return dir.path() / "Clefs"; }
    void touch(const std::string &name) const { zeltest::writeFile(keys() / name, ""); }

    zeltest::TempDir dir;
};

} // namespace

TEST_F(DefaultKeyName, NoKeyFolderGivesMinusOne)
{
    zeltest::TempDir empty;
    std::string name = "previous";
    EXPECT_EQ(zelkit::defaultKeyName(empty.folder(), "112", name), -1);
    EXPECT_EQ(name, "");
}

TEST_F(DefaultKeyName, OnlyMasterHiddenAndOtherYearsGiveMinusTwo)
{
    // "x.1120" checks that the suffix must match exactly, not just begin with "112".
    for (const char *name : {"Master.112", ".cabinet.112", ".DS_Store", "cabinet.111", "x.1120"})
        touch(name);
    std::string name = "previous";
    EXPECT_EQ(zelkit::defaultKeyName(dir.folder(), "112", name), -2);
    EXPECT_EQ(name, "");
}

TEST_F(DefaultKeyName, FolderIsTakenWithOrWithoutSlashOrAsTheKeyFolderItself)
{
    touch("Master.112");
    touch("cabinet1.112");
    const std::string folder = dir.path().string();
    // All four spellings, the parent with or without a slash and Clefs itself with or without one,
    // must resolve to the same folder.
    for (const std::string &given : {folder, folder + "/", folder + "/Clefs", folder + "/Clefs/"}) {
        std::string name;
        EXPECT_EQ(zelkit::defaultKeyName(given, "112", name), 0) << given;
        EXPECT_EQ(name, "cabinet1") << given;
    }
}

TEST_F(DefaultKeyName, FirstMatchInDirectoryOrderWins)
{
    for (const char *name : {"zoe.112", "alain.112", "marc.112", "Master.112"})
        touch(name);
    std::string expected;
    // The expected name comes from the same directory listing the library reads, so the test holds
    // whatever order the filesystem returns; dropping four characters strips ".112".
    for (const auto &entry : std::filesystem::directory_iterator(keys())) {
        const std::string name = entry.path().filename().string();
        if (name != "Master.112") {
            expected = name.substr(0, name.size() - 4);
            break;
        }
    }
    std::string name;
    EXPECT_EQ(zelkit::defaultKeyName(dir.folder(), "112", name), 0);
    EXPECT_EQ(name, expected);
}
