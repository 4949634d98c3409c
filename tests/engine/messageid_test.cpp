/*
 * Checks how messageid names message directories as "YYYYMMDD-HHMMSS-counter". The date and time
 * fields are zero-padded, but the counter is written unpadded. createDirectory takes the counter
 * by reference and makes a directory under the given folder. It skips any name already in use,
 * whether a directory or a plain file, and leaves the counter one past the name it took. It
 * returns an empty string when the folder cannot take entries. Received messages start counting at
 * kFirstReceivedCounter, which these tests show as 1000, and composed ones at
 * kFirstComposedCounter, which they show as 10000.
 */
#include "engine/messageid.h"

#include "platform/testing/qtprinters.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Builds a QDateTime from a date and a time, which Qt treats as local time.
QDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

TEST(MessageDirectoryId, DateTimeAndCounter)
{
    EXPECT_EQ(messageid::format(at(2012, 3, 5, 14, 35, 1), 10000), "20120305-143501-10000");
    EXPECT_EQ(messageid::format(at(2012, 2, 3, 9, 5, 7), 1000), "20120203-090507-1000");
    EXPECT_EQ(messageid::format(at(2011, 12, 31, 23, 59, 59), 10001), "20111231-235959-10001");
    // A counter of 7 stays "7", while midnight becomes "000000".
    EXPECT_EQ(messageid::format(at(2012, 1, 1, 0, 0, 0), 7), "20120101-000000-7");
}

TEST(MessageDirectoryId, DirectoriesInOneSecondTakeSuccessiveCounters)
{
    zeltest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // The same counter is reused across calls and advances from 10000 to 10001 to 10002.
    int counter = messageid::kFirstComposedCounter;
    const QDateTime now = at(2011, 12, 31, 23, 59, 59);
    EXPECT_EQ(messageid::createDirectory(folder, now, counter), "20111231-235959-10000");
    EXPECT_EQ(messageid::createDirectory(folder, now, counter), "20111231-235959-10001");
    EXPECT_EQ(counter, 10002);
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"20111231-235959-10000", "20111231-235959-10001"}));
}

TEST(MessageDirectoryId, ANameInUseIsNeverReused)
{
    // A second POP3 connection within the same second (or a clock set back) starts the counter again at
    // 1000: the stored messages must stay as they are.
    zeltest::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const QDateTime now = at(2012, 3, 5, 14, 35, 2);
    int first = messageid::kFirstReceivedCounter;
    ASSERT_EQ(messageid::createDirectory(folder, now, first), "20120305-143502-1000");
    ASSERT_EQ(messageid::createDirectory(folder, now, first), "20120305-143502-1001");
    // The stored file proves the later clash search never overwrites an existing directory.
    zeltest::writeFile(dir.path() / "20120305-143502-1000" / "brut.txt", "stored");
    // A plain file of the next name is a clash too.
    zeltest::writeFile(dir.path() / "20120305-143502-1002", "");

    int second = messageid::kFirstReceivedCounter;
    // Trace: the second counter starts at 1000. Names 1000 and 1001 are directories and 1002 is a
    // file, so 1003 is taken and the counter ends at 1004.
    EXPECT_EQ(messageid::createDirectory(folder, now, second), "20120305-143502-1003");
    EXPECT_EQ(second, 1004);
    EXPECT_EQ(zeltest::readFile(dir.path() / "20120305-143502-1000" / "brut.txt"), "stored");
}

TEST(MessageDirectoryId, AFolderThatCannotTakeEntriesGivesNoId)
{
    zeltest::TempDir dir;
    int counter = 1000;
    // A missing parent folder and an empty folder path both give an empty id instead of creating
    // anything.
    EXPECT_EQ(messageid::createDirectory(QString::fromStdString((dir.path() / "missing").string()),
                                         QDateTime::currentDateTime(), counter),
              "");
    EXPECT_EQ(messageid::createDirectory("", QDateTime::currentDateTime(), counter), "");
}
