#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

#include <atomic>
#include <future>
#include <optional>
#include <vector>

// File and folder helpers over QDir/QFile with the behaviour the client expects of its framework.
namespace files {

// Now: a file is on the disk when the call returns. Later: the caller makes it durable with others at once
// (FileSystemSync), which costs far less than a sync per file.
enum class Durability { Now, Later };

// The user's Documents and Desktop folders (absolute paths, no trailing "/").
QString documentsFolder();
QString desktopFolder();

// Moves a file or a whole folder into the system Trash; false when the system refused.
bool moveToTrash(const QString &path);

// The names of the entries of a folder (files and folders, hidden ones included, without "." and ".."),
// sorted by name so that "first" and "last" mean the same on every run. Empty when the folder is missing.
QStringList entriesSortedByName(const QString &folder);

// An entry of a folder and whether it is a folder itself (a link to a folder counts as one).
struct FolderEntry
{
    QString name;
    bool isFolder = false;
};

// The entries of a folder as entriesSortedByName gives them, each with its kind. The kind comes with the
// listing where the file system gives it: a folder of thousands of messages is listed without a look-up per entry.
std::vector<FolderEntry> entriesWithKindSortedByName(const QString &folder);

// The number of entries of a folder (hidden ones included, without "." and ".."); nothing when the path is no
// folder that can be listed.
std::optional<int> entryCount(const QString &folder);

// A file read from its beginning in blocks, straight from the system: no buffer of its own and none of the
// size and type look-ups that QFile makes on each open and read, for the many small files of a message
// directory.
class BlockReader
{
public:
    explicit BlockReader(const QString &path);
    ~BlockReader();
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    // False when the file is missing or cannot be opened.
    bool isOpen() const { return m_fd >= 0; }
    // Reads up to max bytes into into: the number read, 0 at the end of the file or after a failure (a folder
    // opens, but reads nothing).
    qsizetype read(char *into, qsizetype max);

private:
    int m_fd = -1;
};

// The whole content of a file; nothing when it is missing or unreadable.
std::optional<QByteArray> readAll(const QString &path);

// Moves a file that cannot be read out of the way, never over another file: it takes the first free name
// "<name>-endommage-<n>.<extension>" beside it (n from 1), and each companion file whose name is the file's name
// and one of the suffixes (a database's journal) moves with it under the new name and the same suffix. The new
// path, or nothing when a rename failed, everything then being left where it was.
std::optional<QString> keepAside(const QString &path, const QStringList &companionSuffixes = {});

// Makes a new folder at path (an entry already there is never taken for it). 0, or the system's error code of
// the failure (EEXIST when the name is taken).
int createFolder(const QString &path);

// The system's reason for an error code, as the system words it.
QString systemReason(int error);

// Writes bytes as a new file at path, made there and then (an entry already there is never opened), with no
// sync: the caller makes it durable with others at once (FileSystemSync). 0, or the system's error code of the
// failure (ENOSPC when the system took no more bytes without saying why); a failure may leave part of the file.
int createFile(const QString &path, const QByteArray &bytes);

// Replaces a file whole: the bytes go to a temporary file in the same folder that is then renamed over the
// target, so a failure never leaves a half-written file. False when anything failed. With permissions, the
// file has them from the moment it appears under its name (a file only its owner may read, for instance).
bool replaceWhole(const QString &path, const QByteArray &bytes,
                  std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                  Durability durability = Durability::Now);

// Replaces a file whole with a copy of another, through a temporary file as replaceWhole does. False when
// the source cannot be read or anything failed on the way. Later: a target that does not exist yet is made in
// place, for a folder that nobody reads before it is complete.
bool copyWhole(const QString &source, const QString &target, Durability durability = Durability::Now);

// Makes everything written on the file system that holds a folder durable: files, and the folders that name them,
// reach the disk at once, with one flush of the disk rather than one per entry (syncfs). A failure to write to the
// disk since the object was made is reported by sync(), and by every sync() after it.
class FileSystemSync
{
public:
    explicit FileSystemSync(const QString &folder);
    ~FileSystemSync();
    FileSystemSync(const FileSystemSync &) = delete;
    FileSystemSync &operator=(const FileSystemSync &) = delete;

    bool sync();
    // sync() on a thread of its own, once the one in the background has ended.
    void startInBackground();
    // Waits for the sync in the background, if any; false once any sync has failed.
    bool wait();

private:
    int m_fd;
    std::atomic<bool> m_failed{false};
    std::future<void> m_job;
};

} // namespace files
