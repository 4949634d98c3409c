/*
 * Tests the files module against real temporary folders. It covers listings sorted by name, entry
 * counts, block reading, whole-file replacement and copying under both durability modes,
 * file-system sync reporting, the trash, standard folders, exclusive file creation and setting
 * damaged files aside with their companions. Each test builds its own zeltest::TempDir with
 * zeltest::writeFile or std::filesystem calls and passes paths to the module as QString through
 * qpath. Several checks list the folder with hidden entries included, so that a temporary file
 * left behind, dot-prefixed or not, fails the test.
 */
#include "platform/files.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>

using qtest::qpath;

TEST(Files, ListingIsSortedByNameAndIncludesFoldersAndHiddenEntries)
{
    zeltest::TempDir dir;
    for (const char *name : {"20120305-143502-1000", "b.txt", "20120305-143501-10000", ".hidden", "A.txt"})
        zeltest::writeFile(dir.path() / name, "x");
    std::filesystem::create_directory(dir.path() / "PJ");
    // Order is by character code, not by number or case. ".hidden" comes first; "A.txt" < "PJ" <
    // "b.txt" because upper case sorts before lower case. The two dated names first differ at
    // their fifteenth character ('1' < '2'), so "-10000" precedes "-1000" whatever the trailing
    // numbers are worth. The folder PJ is listed with the files.
    const QStringList expected{".hidden", "20120305-143501-10000", "20120305-143502-1000", "A.txt", "PJ", "b.txt"};
    EXPECT_EQ(files::entriesSortedByName(qpath(dir.path())), expected);
    // A folder that does not exist lists as empty rather than failing.
    EXPECT_TRUE(files::entriesSortedByName(qpath(dir.path() / "missing")).isEmpty());
}

TEST(Files, KindsComeWithTheListingAndLinksCountAsWhatTheyLeadTo)
{
    zeltest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "message" / "PJ");
    zeltest::writeFile(dir.path() / "notes.txt", "x");
    std::filesystem::create_directory_symlink(dir.path() / "message", dir.path() / "link-to-message");
    // The link points at a name that is never created, so it has nothing to follow and is listed
    // as not a folder (false below).
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "broken-link");
    std::filesystem::create_directory(dir.path() / ".hidden");

    std::vector<std::pair<QString, bool>> listed;
    for (const files::FolderEntry &entry : files::entriesWithKindSortedByName(qpath(dir.path())))
        listed.emplace_back(entry.name, entry.isFolder);
    // "link-to-message" is a folder because its target is one. The broken link keeps its place in
    // the name order like any other entry.
    EXPECT_EQ(listed, (std::vector<std::pair<QString, bool>>{
                          {".hidden", true}, {"broken-link", false}, {"link-to-message", true}, {"message", true},
                          {"notes.txt", false}}));
    // Listing a regular file gives no entries at all.
    EXPECT_TRUE(files::entriesWithKindSortedByName(qpath(dir.path() / "notes.txt")).empty());
}

TEST(Files, EntryCountTellsAnEmptyFolderFromNoFolder)
{
    zeltest::TempDir dir;
    std::filesystem::create_directory(dir.path() / "empty");
    std::filesystem::create_directory(dir.path() / "PJ");
    for (const char *name : {"a.pdf", ".b"})
        zeltest::writeFile(dir.path() / "PJ" / name, "x");
    std::filesystem::create_directory(dir.path() / "PJ" / "sub");
    zeltest::writeFile(dir.path() / "file", "x");

    // PJ holds a.pdf, .b and the subfolder sub, so hidden entries and folders both count: 3.
    EXPECT_EQ(files::entryCount(qpath(dir.path() / "PJ")), 3);
    // An existing empty folder gives 0, while a regular file or a missing path gives nullopt. A
    // caller can therefore tell "nothing inside" from "no folder".
    EXPECT_EQ(files::entryCount(qpath(dir.path() / "empty")), 0);
    EXPECT_EQ(files::entryCount(qpath(dir.path() / "file")), std::nullopt);
    EXPECT_EQ(files::entryCount(qpath(dir.path() / "missing")), std::nullopt);
}

TEST(Files, BlockReaderReadsAFileInBlocksToItsEnd)
{
    zeltest::TempDir dir;
    // 13 is odd, so i * 13 runs through every byte value, NUL included. Any text or NUL handling
    // in the reader would show in the comparison.
    std::string content(10000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13);
    zeltest::writeFile(dir.path() / "brut.txt", content);

    files::BlockReader reader(qpath(dir.path() / "brut.txt"));
    ASSERT_TRUE(reader.isOpen());
    std::string read;
    char block[4096];
    // The first read fills the whole buffer. 10000 bytes arrive as 4096 + 4096 + 1808, and the
    // loop below collects the rest until read returns 0.
    EXPECT_EQ(reader.read(block, sizeof block), 4096);
    read.append(block, 4096);
    for (qsizetype count; (count = reader.read(block, sizeof block)) > 0;)
        read.append(block, static_cast<std::size_t>(count));
    EXPECT_EQ(read, content);
    // Once the end is reached, a further read keeps returning 0.
    EXPECT_EQ(reader.read(block, sizeof block), 0);

    // A missing file leaves the reader closed.
    EXPECT_FALSE(files::BlockReader(qpath(dir.path() / "missing")).isOpen());
    // A reader made on a folder yields 0 bytes, so a loop like the one above ends at once.
    files::BlockReader folder(qpath(dir.path()));
    EXPECT_EQ(folder.read(block, sizeof block), 0);
}

// Synced at once, or left for a later sync of many files: the same files either way, and no temporary left.
class FilesReplaced : public testing::TestWithParam<files::Durability>
{
};

TEST_P(FilesReplaced, ReplaceWholeWritesAndReadAllReads)
{
    zeltest::TempDir dir;
    const QString file = qpath(dir.path() / "statut.dat");
    ASSERT_TRUE(files::replaceWhole(file, "S:0\r\n", std::nullopt, GetParam()));
    // The second write replaces the first whole; readAll then sees only the second content.
    ASSERT_TRUE(files::replaceWhole(file, "S:1\r\n", std::nullopt, GetParam()));
    EXPECT_EQ(files::readAll(file), QByteArray("S:1\r\n"));
    // Only the target remains, with hidden files listed too, so a temporary of either kind would
    // fail this check.
    EXPECT_EQ(QDir(qpath(dir.path())).entryList(QDir::Files | QDir::Hidden), QStringList{"statut.dat"});
    EXPECT_EQ(files::readAll(qpath(dir.path() / "missing")), std::nullopt);
    // A target whose parent folders do not exist makes replaceWhole return false.
    EXPECT_FALSE(files::replaceWhole(qpath(dir.path() / "no" / "such" / "folder"), "x", std::nullopt, GetParam()));
}

TEST_P(FilesReplaced, CopyWholeReplacesTheTargetAndLeavesItWhenTheSourceFails)
{
    zeltest::TempDir dir;
    // Filled with i * 7 (odd, so every byte value appears) to cross several copy buffers with NUL
    // bytes among the data.
    std::string content(200000, '\0'); // several copy buffers, NUL bytes included
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    zeltest::writeFile(dir.path() / "source.pdf", content);
    // The target already exists, so the copy must replace it completely; comparing whole contents
    // would show any leftover tail.
    zeltest::writeFile(dir.path() / "copy.pdf", "older and longer than nothing");
    const QString target = qpath(dir.path() / "copy.pdf");

    ASSERT_TRUE(files::copyWhole(qpath(dir.path() / "source.pdf"), target, GetParam()));
    EXPECT_EQ(zeltest::readFile(dir.path() / "copy.pdf"), content);
    // A name not taken yet (the copies of a message being stored) gets the same bytes.
    ASSERT_TRUE(files::copyWhole(qpath(dir.path() / "source.pdf"), qpath(dir.path() / "new.pdf"), GetParam()));
    EXPECT_EQ(zeltest::readFile(dir.path() / "new.pdf"), content);
    std::filesystem::remove(dir.path() / "new.pdf");

    // A missing source or a missing target folder makes copyWhole return false. Either way
    // copy.pdf keeps the content of the earlier successful copy (checked just after).
    EXPECT_FALSE(files::copyWhole(qpath(dir.path() / "missing"), target, GetParam()));
    EXPECT_FALSE(files::copyWhole(qpath(dir.path() / "source.pdf"), qpath(dir.path() / "no" / "copy.pdf"), GetParam()));
    EXPECT_EQ(zeltest::readFile(dir.path() / "copy.pdf"), content);
    // new.pdf was removed above, so exactly the two real files remain and no copy temporary is
    // left.
    EXPECT_EQ(QDir(qpath(dir.path())).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy.pdf", "source.pdf"}));
}

// Every FilesReplaced test runs once per Durability value; the lambda gives the instances readable
// names.
INSTANTIATE_TEST_SUITE_P(Durability, FilesReplaced, testing::Values(files::Durability::Now, files::Durability::Later),
                         [](const testing::TestParamInfo<files::Durability> &info) {
                             return info.param == files::Durability::Now ? "SyncedNow" : "SyncedLater";
                         });

// A sync that could not be done must be told, then and afterwards: the caller would otherwise let the server delete
// the messages.
TEST(Files, FileSystemSyncReportsAFolderThatCannotBeSynced)
{
    zeltest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "1" / "PJ");
    zeltest::writeFile(dir.path() / "1" / "PJ" / "cr.pdf", "x");
    files::FileSystemSync sync(qpath(dir.path()));
    // wait() before anything was started reports success.
    EXPECT_TRUE(sync.wait());
    EXPECT_TRUE(sync.sync());
    // Starting twice in a row is allowed; the single wait afterwards still reports success.
    sync.startInBackground();
    sync.startInBackground();
    EXPECT_TRUE(sync.wait());

    files::FileSystemSync missing(qpath(dir.path() / "missing"));
    // A background sync of a folder that does not exist makes wait() report failure.
    missing.startInBackground();
    EXPECT_FALSE(missing.wait());
    // Creating the folder after the failure does not clear it: sync() still returns false, so a
    // failure once seen stays reported.
    std::filesystem::create_directory(dir.path() / "missing");
    EXPECT_FALSE(missing.sync());
}

TEST(Files, MoveToTrashTakesAWholeFolderAway)
{
    zeltest::TempDir dir;
    // A private trash: the home trash of a data folder of our own.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME points at a data folder that does not exist yet, so the home trash must be
    // created inside it.
    qputenv("XDG_DATA_HOME", qpath(dir.path() / "data").toUtf8());
    const std::filesystem::path message = dir.path() / "20120305-143501-10000";
    std::filesystem::create_directory(message);
    zeltest::writeFile(message / "infos2.rdb", "");
    EXPECT_TRUE(files::moveToTrash(qpath(message)));
    EXPECT_FALSE(std::filesystem::exists(message));
    // The data folder did not exist: the Trash is made in it, never under the working folder.
    const std::filesystem::path trashed = dir.path() / "data" / "Trash" / "files" / "20120305-143501-10000";
    // The whole folder arrives in the trash with its content, under its own name.
    EXPECT_TRUE(std::filesystem::exists(trashed / "infos2.rdb"));
    // Nothing of that name appears under the working folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "files" / "20120305-143501-10000"));
    // The folder is already gone, so a second move returns false.
    EXPECT_FALSE(files::moveToTrash(qpath(message)));
    if (savedDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
}

TEST(Files, StandardFoldersAreAbsolute)
{
    EXPECT_TRUE(QDir::isAbsolutePath(files::documentsFolder()));
    EXPECT_TRUE(QDir::isAbsolutePath(files::desktopFolder()));
}

// A damaged file goes aside under the first name free for it and all its companions, never over an earlier one;
// when it cannot go, its companions stay where they were.
// A new file is made where it is asked for and nowhere else: a file or a link already there is left as it is.
TEST(Files, CreateFileMakesANewFileAndOpensNothingAlreadyThere)
{
    zeltest::TempDir dir;
    const auto path = [&](const char *name) { return qpath(dir.path() / name); };
    // 3 << 20 is 3 MiB (3145728 bytes).
    const QByteArray big(3 << 20, 'x');

    // createFile returns 0 on success and an errno value otherwise (EEXIST, ENOENT below).
    EXPECT_EQ(files::createFile(path("source.txt"), big), 0);
    EXPECT_EQ(files::readAll(path("source.txt")), big);
    // The new file carries owner read and write only, with no permission for group or others.
    EXPECT_EQ(std::filesystem::status(dir.path() / "source.txt").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    zeltest::writeFile(dir.path() / "taken", "before");
    std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / "link");
    EXPECT_EQ(files::createFile(path("taken"), "after"), EEXIST);
    // The link dangles, yet it counts as taken: the call gives EEXIST and does not follow the link
    // to create "elsewhere".
    EXPECT_EQ(files::createFile(path("link"), "after"), EEXIST);
    EXPECT_EQ(zeltest::readFile(dir.path() / "taken"), "before");
    EXPECT_FALSE(QFile::exists(path("elsewhere")));
    // A missing parent folder gives ENOENT and creates nothing.
    EXPECT_EQ(files::createFile(qpath(dir.path() / "missing" / "file"), "x"), ENOENT);
}

TEST(Files, KeepAsideTakesTheFirstFreeNameAndItsCompanionsFollow)
{
    zeltest::TempDir dir;
    const auto path = [&](const char *name) { return qpath(dir.path() / name); };
    zeltest::writeFile(dir.path() / "toc2.rdb", "damaged");
    zeltest::writeFile(dir.path() / "toc2.rdb-wal", "journal");
    // Number 1 is taken by the file itself and number 2 by a stray companion. Number 2 is
    // therefore not free for every name and is skipped too.
    zeltest::writeFile(dir.path() / "toc2-endommage-1.rdb", "kept before");
    zeltest::writeFile(dir.path() / "toc2-endommage-2.rdb-wal", "stray journal");
    const QStringList journals{"-wal", "-shm"};

    // The counter goes between stem and extension: toc2.rdb becomes toc2-endommage-3.rdb. Its -wal
    // companion follows under the same number, while the absent -shm needs nothing.
    EXPECT_EQ(files::keepAside(path("toc2.rdb"), journals), path("toc2-endommage-3.rdb"));
    EXPECT_EQ(zeltest::readFile(dir.path() / "toc2-endommage-3.rdb"), "damaged");
    EXPECT_EQ(zeltest::readFile(dir.path() / "toc2-endommage-3.rdb-wal"), "journal");
    EXPECT_EQ(zeltest::readFile(dir.path() / "toc2-endommage-1.rdb"), "kept before");
    EXPECT_EQ(zeltest::readFile(dir.path() / "toc2-endommage-2.rdb-wal"), "stray journal");
    EXPECT_FALSE(QFile::exists(path("toc2.rdb")) || QFile::exists(path("toc2.rdb-wal")));

    zeltest::writeFile(dir.path() / "Prefs", "no extension");
    // A name without extension takes the counter at its end.
    EXPECT_EQ(files::keepAside(path("Prefs")), path("Prefs-endommage-1"));

    // The file itself is gone: its journal stays in place.
    zeltest::writeFile(dir.path() / "toc2.rdb-wal", "journal 2");
    // With toc2.rdb absent, keepAside gives nullopt and moves nothing, so the journal stays under
    // its old name and no fourth number is used.
    EXPECT_EQ(files::keepAside(path("toc2.rdb"), journals), std::nullopt);
    EXPECT_EQ(zeltest::readFile(dir.path() / "toc2.rdb-wal"), "journal 2");
    EXPECT_FALSE(QFile::exists(path("toc2-endommage-4.rdb-wal")));
}
