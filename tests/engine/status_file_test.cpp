/*
 * Checks that StatusFile::write puts the collecting text, and then "NbMessage=" with the count,
 * into zelmora-a.txt with no line end, each write replacing the last. It also checks that remove
 * deletes that file and can be called again when nothing is left.
 */
#include "engine/status_file.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(StatusFile, TellsACollectionAndThenItsCountWithoutALineEnd)
{
    zeltest::TempDir dir;
    const QString folder = QString::fromStdString(dir.folder());
    const auto file = dir.path() / "zelmora-a.txt";

    ASSERT_TRUE(StatusFile::write(folder, StatusFile::kCollecting));
    EXPECT_EQ(zeltest::readFile(file), "Releve en cours");
    ASSERT_TRUE(StatusFile::write(folder, 0));
    EXPECT_EQ(zeltest::readFile(file), "NbMessage=0");
    ASSERT_TRUE(StatusFile::write(folder, 3));
    EXPECT_EQ(zeltest::readFile(file), "NbMessage=3");

    StatusFile::remove(folder);
    EXPECT_FALSE(std::filesystem::exists(file));
    StatusFile::remove(folder); // nothing left to delete: no complaint
}

TEST(StatusFile, AFolderThatDoesNotExistGetsNothing)
{
    zeltest::TempDir dir;
    const QString missing = QString::fromStdString((dir.path() / "nowhere").string());
    // write still reports success when the folder is missing, so its result does not tell whether
    // a status file now exists.
    EXPECT_TRUE(StatusFile::write(missing, 2));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
