#include "platform/new_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace files {
namespace {

// Enough for any real folder; keeps a folder that refuses every name from looping for ever.
constexpr int kMaxCounter = 9999;

// The name with counter n in front of its extension; a leading point starts a hidden name, not an extension.
QString numberedName(const QString &name, int n)
{
    if (n == 0)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype stem = dot > 0 ? dot : name.size();
    return name.left(stem) + u'-' + QString::number(n) + name.mid(stem);
}

// Taken by anything, a dangling link included.
bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A file of its own in folder, created exclusively so that nothing else is opened through the name.
bool writeTemporary(const QDir &folder, const QString &name, const QByteArray &bytes, QFile &file)
{
    for (int n = 0; n <= kMaxCounter; ++n) {
        file.setFileName(folder.filePath(u'.' + numberedName(name, n) + QStringLiteral(".part")));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!isTaken(file.fileName()))
            return false; // the folder refuses new files
    }
    if (!file.isOpen())
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return false;
    }
    return true;
}

// Moves a file to a name that nothing holds yet, never replacing what another writer put there meanwhile.
// 0 when moved, EEXIST when the name is taken, another error code when the move failed.
int moveWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // File systems without that flag (some network shares): a hard link never replaces either, and where
    // there are no links the name is checked just before the move.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno == EEXIST || isTaken(to))
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace

QString safeLeafName(const QString &received)
{
    QString leaf;
    for (const QChar c : received.mid(received.lastIndexOf(u'/') + 1)) {
        if (c.category() != QChar::Other_Control)
            leaf.append(c);
    }
    if (leaf == QStringLiteral(".") || leaf == QStringLiteral(".."))
        leaf.clear();
    return leaf;
}

QString writeNewFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QDir dir(folder);
    QFile file;
    if (name.isEmpty() || !writeTemporary(dir, name, bytes, file))
        return {};
    for (int n = 0; n <= kMaxCounter; ++n) {
        const QString target = dir.filePath(numberedName(name, n));
        const int moved = moveWithoutReplacing(file.fileName(), target);
        if (moved == 0)
            return target;
        if (moved != EEXIST)
            break;
    }
    file.remove();
    return {};
}

QString replaceFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QDir dir(folder);
    QFile file;
    if (name.isEmpty() || !writeTemporary(dir, name, bytes, file))
        return {};
    const QString target = dir.filePath(name);
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        file.remove();
        return {};
    }
    return target;
}

} // namespace files
