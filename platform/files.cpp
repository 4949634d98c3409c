#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Counted from the system's own records into a buffer on the stack: a folder of attachments per message
    // then costs neither the look-up nor the large buffer that a listing stream makes on opening.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    alignas(dirent64) char records[8192];
    int count = 0;
    ssize_t size;
    while ((size = ::getdents64(fd, records, sizeof records)) > 0) {
        for (ssize_t at = 0; at < size;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(records + at);
            count += !isDotOrDotDot(entry->d_name);
            at += entry->d_reclen;
        }
    }
    ::close(fd);
    if (size < 0)
        return std::nullopt;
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

qsizetype BlockReader::read(char *into, qsizetype max)
{
    if (m_fd < 0 || max <= 0)
        return 0;
    ssize_t count;
    do
        count = ::read(m_fd, into, static_cast<size_t>(max));
    while (count < 0 && errno == EINTR);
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

namespace {

// "<name>-endommage-<n>.<extension>", the extension being what follows the last point of the name.
QString keptName(const QFileInfo &file, int number)
{
    const QString name = file.fileName();
    const qsizetype point = name.lastIndexOf(u'.');
    const QString base = point > 0 ? name.left(point) : name;
    const QString extension = point > 0 ? name.mid(point) : QString();
    return file.dir().filePath(base + QStringLiteral("-endommage-") + QString::number(number) + extension);
}

bool nameIsFree(const QString &path, const QStringList &companionSuffixes)
{
    if (QFileInfo::exists(path))
        return false;
    return std::none_of(companionSuffixes.begin(), companionSuffixes.end(),
                        [&](const QString &suffix) { return QFileInfo::exists(path + suffix); });
}

} // namespace

std::optional<QString> keepAside(const QString &path, const QStringList &companionSuffixes)
{
    constexpr int kMostKeptCopies = 10000;
    const QFileInfo file(path);
    QString kept;
    for (int number = 1; number <= kMostKeptCopies && kept.isEmpty(); ++number) {
        if (const QString candidate = keptName(file, number); nameIsFree(candidate, companionSuffixes))
            kept = candidate;
    }
    if (kept.isEmpty())
        return std::nullopt;
    // The journals go first: one left behind would be taken for the journal of the file made in its place.
    QStringList moved;
    const auto undo = [&] {
        for (const QString &suffix : std::as_const(moved))
            QFile::rename(kept + suffix, path + suffix);
    };
    for (const QString &suffix : companionSuffixes) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        if (!QFile::rename(path + suffix, kept + suffix)) {
            undo();
            return std::nullopt;
        }
        moved << suffix;
    }
    if (!QFile::rename(path, kept)) {
        undo();
        return std::nullopt;
    }
    return kept;
}

int createFolder(const QString &path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 ? 0 : errno;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int createFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return error;
        }
        written += n;
    }
    return ::close(fd) == 0 ? 0 : errno;
}

namespace {

// A file replaced whole through a temporary file of its folder, renamed over it once complete. Now: the new
// content is on the disk before it takes the name. Later: it is not synced here.
class Replacement
{
public:
    Replacement(const QString &path, Durability durability) : m_path(path), m_durability(durability) {}

    bool open()
    {
        if (m_durability == Durability::Now) {
            m_save.setFileName(m_path);
            return m_save.open(QIODevice::WriteOnly);
        }
        // A short name of its own: the target's name may already be as long as the file system allows.
        m_temporary.setFileTemplate(QFileInfo(m_path).dir().filePath(QStringLiteral(".part-XXXXXX")));
        return m_temporary.open();
    }
    QFileDevice &device() { return m_durability == Durability::Now ? static_cast<QFileDevice &>(m_save) : m_temporary; }
    bool write(const char *data, qint64 size) { return device().write(data, size) == size; }
    bool commit()
    {
        if (m_durability == Durability::Now)
            return m_save.commit();
        if (!m_temporary.flush() || m_temporary.error() != QFileDevice::NoError)
            return false;
        const QByteArray from = QFile::encodeName(m_temporary.fileName());
        if (::rename(from.constData(), QFile::encodeName(m_path).constData()) != 0)
            return false;
        // Without this the temporary file goes with the object, and the target keeps its content.
        m_temporary.setAutoRemove(false);
        return true;
    }
private:
    QString m_path;
    Durability m_durability;
    QSaveFile m_save;
    QTemporaryFile m_temporary;
};

} // namespace

bool replaceWhole(const QString &path, const QByteArray &bytes, std::optional<QFileDevice::Permissions> permissions,
                  Durability durability)
{
    Replacement file(path, durability);
    return file.open() && (!permissions || file.device().setPermissions(*permissions))
           && file.write(bytes.constData(), bytes.size()) && file.commit();
}

namespace {

// A copy made straight under the target's name when no file has that name: for a message being stored, whose
// folder nobody sees until it is complete, a half-made copy is never read. The kernel copies the bytes.
// Nothing when the name is taken or the kernel cannot copy between the two (the copy is then made as any other
// is); false when the copy failed.
std::optional<bool> copyToNewFile(const QString &source, const QString &target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const QByteArray targetPath = QFile::encodeName(target);
    const int out = ::open(targetPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error == EEXIST ? std::nullopt : std::optional<bool>(false);
    }
    ssize_t count;
    do
        count = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    while (count > 0 || (count < 0 && errno == EINTR));
    const bool unsupported = count < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP);
    bool copied = count == 0;
    ::close(in);
    copied = ::close(out) == 0 && copied;
    if (!copied)
        ::unlink(targetPath.constData());
    // Not between these two files: copied as any other.
    if (unsupported)
        return std::nullopt;
    return copied;
}

} // namespace

bool copyWhole(const QString &source, const QString &target, Durability durability)
{
    if (durability == Durability::Later) {
        if (const std::optional<bool> copied = copyToNewFile(source, target))
            return *copied;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    Replacement out(target, durability);
    if (!out.open())
        return false;
    // Attachments may be large: copy in pieces rather than reading the source whole.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 count = in.read(buffer.data(), buffer.size());
        if (count < 0 || (count > 0 && !out.write(buffer.constData(), count)))
            return false;
        if (count == 0)
            break;
    }
    return out.commit();
}

FileSystemSync::FileSystemSync(const QString &folder)
    : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

FileSystemSync::~FileSystemSync()
{
    wait();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSystemSync::sync()
{
    if (m_fd < 0 || ::syncfs(m_fd) != 0)
        m_failed = true;
    return !m_failed;
}

void FileSystemSync::startInBackground()
{
    wait();
    m_job = std::async(std::launch::async, [this] { sync(); });
}

bool FileSystemSync::wait()
{
    if (m_job.valid())
        m_job.get();
    return !m_failed;
}

} // namespace files
