#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace files {

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool moveToTrash(const QString &path)
{
    // Without the data folder that holds the home Trash, Qt files the item under the working folder and
    // reports success: make sure the folder is there, and accept only a place in a Trash.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty() || !QDir().mkpath(dataFolder))
        return false;
    QString pathInTrash;
    return QFile::moveToTrash(path, &pathInTrash) && QFileInfo(pathInTrash).isAbsolute();
}

namespace {

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Closes a listed folder however its listing ends.
struct FolderStream
{
    explicit FolderStream(const QString &folder) : dir(::opendir(QFile::encodeName(folder).constData())) {}
    ~FolderStream()
    {
        if (dir)
            ::closedir(dir);
    }
    FolderStream(const FolderStream &) = delete;
    FolderStream &operator=(const FolderStream &) = delete;
    DIR *dir;
};

// Whether a listed entry is a folder: from the listing when the file system says, else (a link, a file system
// that does not say) from the entry it leads to.
bool listedFolder(DIR *dir, const dirent *entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

std::vector<FolderEntry> listFolder(const QString &folder, bool withKind)
{
    std::vector<FolderEntry> entries;
    FolderStream stream(folder);
    if (!stream.dir)
        return entries;
    while (const dirent *entry = ::readdir(stream.dir)) {
        if (!isDotOrDotDot(entry->d_name))
            entries.push_back({QFile::decodeName(entry->d_name), withKind && listedFolder(stream.dir, entry)});
    }
    // By name, character by character, as QDir sorts by name: the order of a listing is the same on every run.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return entries;
}

} // namespace

QStringList entriesSortedByName(const QString &folder)
{
    QStringList names;
    for (FolderEntry &entry : listFolder(folder, false))
        names.append(std::move(entry.name));
    return names;
}

std::vector<FolderEntry> entriesWithKindSortedByName(const QString &folder)
{
    return listFolder(folder, true);
}

std::optional<int> entryCount(const QString &folder)
{
    FolderStream stream(folder);
    if (!stream.dir)
        return std::nullopt;
    int count = 0;
    while (const dirent *entry = ::readdir(stream.dir))
        count += !isDotOrDotDot(entry->d_name);
    return count;
}

BlockReader::BlockReader(const QString &path) : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
{
}

BlockReader::~BlockReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qsizetype BlockReader::appendTo(QByteArray &buffer, qsizetype max)
{
    if (m_fd < 0 || max <= 0)
        return 0;
    const qsizetype size = buffer.size();
    buffer.resize(size + max);
    ssize_t count;
    do
        count = ::read(m_fd, buffer.data() + size, static_cast<size_t>(max));
    while (count < 0 && errno == EINTR);
    buffer.resize(size + std::max<qsizetype>(count, 0));
    return std::max<qsizetype>(count, 0);
}

std::optional<QByteArray> readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool replaceWhole(const QString &path, const QByteArray &bytes, std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (permissions && !file.setPermissions(*permissions)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool copyWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Attachments may be large: copy in pieces rather than reading the source whole.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 count = in.read(buffer.data(), buffer.size());
        if (count < 0 || (count > 0 && out.write(buffer.constData(), count) != count)) {
            out.cancelWriting();
            return false;
        }
        if (count == 0)
            break;
    }
    return out.commit();
}

bool syncEntry(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

bool syncTree(const QString &folder)
{
    const QDir dir(folder);
    bool synced = true;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isSymLink())
            continue;
        synced = (entry.isDir() ? syncTree(entry.filePath()) : syncEntry(entry.filePath())) && synced;
    }
    return syncEntry(folder) && synced;
}

} // namespace files
