/*
 * Checks how gestionmail reads and writes a message directory's statut.dat, a file of "S:<n>"
 * lines. The table shows the parsing rules: the key matches in either case, spaces around the key
 * and value are allowed, a later S line overrides an earlier one, and an empty value is skipped. A
 * missing file or directory reads as 0. Writing replaces the whole file and leaves nothing else
 * behind.
 */
#include "engine/gestionmail.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using qtest::qpath;

TEST(MessageStatus, ReadFromStatutDat)
{
    // In "S:1\r\nS:\r\n" the empty second value leaves 1, while "S:1\r\nS:0\r\n" ends at 0. A lone
    // "S:abc" reads as 0.
    const struct
    {
        const char *content;
        int status;
    } cases[] = {
        {"S:1\r\n", 1},
        {"S: 1 \n", 1},
        {"s:1", 1},
        {" S :1\r", 1},
        {"S:", 0},
        {"S:\nS:1\n", 1},
        {"S:0\r\nS:1\r\n", 1},
        {"S:1\r\nS:0\r\n", 0},
        {"S:1\r\nS:\r\n", 1},
        {"X:1\nS", 0},
        {"S:1.0", 1},
        {"S:abc", 0},
        {"", 0},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh directory, so no statut.dat from an earlier case can affect the
        // result.
        zeltest::TempDir dir;
        zeltest::writeFile(dir.path() / "statut.dat", c.content);
        EXPECT_EQ(gestionmail::readstatus(qpath(dir.path())), c.status) << c.content;
    }
    zeltest::TempDir empty;
    EXPECT_EQ(gestionmail::readstatus(qpath(empty.path())), 0);
    EXPECT_EQ(gestionmail::readstatus(qpath(empty.path() / "missing")), 0);
}

TEST(MessageStatus, WrittenWholeAndReadBack)
{
    zeltest::TempDir dir;
    const QString messageDir = qpath(dir.path());
    gestionmail::writestatus(messageDir, 1);
    EXPECT_EQ(zeltest::readFile(dir.path() / "statut.dat"), "S:1\r\n");
    EXPECT_EQ(gestionmail::readstatus(messageDir), 1);
    gestionmail::writestatus(messageDir, 0);
    EXPECT_EQ(zeltest::readFile(dir.path() / "statut.dat"), "S:0\r\n");
    EXPECT_EQ(gestionmail::readstatus(messageDir), 0);
    // Exactly one entry is left, so writing leaves no temporary or backup file beside statut.dat.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A directory that is gone gets nothing, and nothing is made in its place.
    gestionmail::writestatus(qpath(dir.path() / "gone"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "gone"));
}

} // namespace
