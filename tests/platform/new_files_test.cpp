/*
 * Tests two helpers for naming received files. safeLeafName keeps only the last path part of a
 * name and strips its control characters. writeNewFile stores bytes under a new file name in a
 * folder: it adds a counter before the extension when the name is taken, cuts over-long names to
 * the file system's byte limit, and writes nothing without a folder or a name. Each test works in
 * its own temporary folder and checks the folder listing.
 */
#include "platform/new_files.h"

#include "platform/testing/qtprinters.h"
#include "platform/testing/testsupport.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using qtest::qpath;

TEST(NewFiles, ALeafNameKeepsTheLastPartWithoutControlCharacters)
{
    // Each pair is a received name and the leaf expected. Tab, C0 controls, DEL and the C1
    // character U+0085 are all removed. "." and ".." leaves come out empty, while "..." is kept as
    // an ordinary name. "\x01.\x02" gives "" because the controls are stripped first and leave
    // ".".
    const std::pair<QString, QString> cases[] = {
        {"resutext100.txt", "resutext100.txt"},
        {"../../etc/passwd", "passwd"},
        {"/abs/name.txt", "name.txt"},
        {QString::fromUtf8("a\tb\x01\x7f\u0085c.txt"), "abc.txt"},
        {QString::fromUtf8("Hélène.txt"), QString::fromUtf8("Hélène.txt")},
        {"..", ""},
        {"x/.", ""},
        {"\x01.\x02", ""},
        {"dir/", ""},
        {"", ""},
        {"...", "..."},
    };
    for (const auto &[received, leaf] : cases)
        EXPECT_EQ(files::safeLeafName(received), leaf) << received.toStdString();
}

TEST(NewFiles, ATakenNameGetsACounterBeforeItsExtension)
{
    zeltest::TempDir dir;
    const QString folder = qpath(dir.path());
    // report.txt is a folder, yet it makes the name taken like a file does. With report-1.txt also
    // taken, the counter reaches 2.
    fs::create_directory(dir.path() / "report.txt");
    zeltest::writeFile(dir.path() / "report-1.txt", "older");
    zeltest::writeFile(dir.path() / ".hidden", "older");

    EXPECT_EQ(files::writeNewFile(folder, "report.txt", "a"), qpath(dir.path() / "report-2.txt"));
    // A leading dot is not an extension: the counter goes at the end, giving .hidden-1.
    EXPECT_EQ(files::writeNewFile(folder, ".hidden", "b"), qpath(dir.path() / ".hidden-1"));
    // A free name is used as given, with no counter.
    EXPECT_EQ(files::writeNewFile(folder, "noextension", "c"), qpath(dir.path() / "noextension"));

    EXPECT_EQ(zeltest::readFile(dir.path() / "report-1.txt"), "older");
    EXPECT_EQ(zeltest::readFile(dir.path() / "report-2.txt"), "a");
    EXPECT_EQ(zeltest::readFile(dir.path() / ".hidden-1"), "b");
    // No temporary file stays behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".hidden", ".hidden-1", "noextension", "report-1.txt", "report-2.txt"}));
}

TEST(NewFiles, ANameTooLongForTheFileSystemLosesTheEndOfItsStemAndKeepsItsExtension)
{
    zeltest::TempDir dir;
    const QString folder = qpath(dir.path());
    // Two-byte characters, so that a cut in the middle of one would show.
    const QString stem = QString(150, QChar(0xe9));
    const QString longExtension = "." + QString(40, u'x');
    struct Case
    {
        QString name;
        QString suffix; // what the written name must end with: a long "extension" is cut like the rest
    };
    // The first name loses stem characters and keeps ".pdf". The same name again gets "-1.pdf". A
    // 41-character "extension" is too long to keep, so it is cut like the rest and the name ends
    // in é.
    const Case cases[] = {{stem + ".pdf", ".pdf"}, {stem + ".pdf", "-1.pdf"}, {stem + longExtension, QString(QChar(0xe9))}};
    for (const Case &c : cases) {
        const QString written = files::writeNewFile(folder, c.name, "contenu");
        ASSERT_FALSE(written.isEmpty()) << c.suffix.toStdString();
        const QString name = QFileInfo(written).fileName();
        // Written names land between 251 and 255 bytes: cutting whole two-byte characters can
        // leave at most one byte unused.
        EXPECT_LE(QFile::encodeName(name).size(), 255);
        EXPECT_GT(QFile::encodeName(name).size(), 250);
        EXPECT_TRUE(name.endsWith(c.suffix)) << name.toStdString();
        // At least 100 é are kept, so the cut takes only the end of the stem.
        EXPECT_TRUE(name.startsWith(QString(100, QChar(0xe9))));
        // No replacement character shows that no é was split in half.
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(NewFiles, NothingIsWrittenWithoutAFolderOrAName)
{
    zeltest::TempDir dir;
    // A missing folder is neither written into nor created (checked below).
    EXPECT_TRUE(files::writeNewFile(qpath(dir.path() / "missing"), "a.txt", "x").isEmpty());
    // An empty name writes nothing, so the folder stays empty.
    EXPECT_TRUE(files::writeNewFile(qpath(dir.path()), "", "x").isEmpty());
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
