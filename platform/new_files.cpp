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

// What the file system takes as one name, in bytes.
constexpr qsizetype kMaxNameBytes = 255;
// A longer "extension" is no extension: the name is then cut at its end.
constexpr qsizetype kMaxExtensionBytes = 32;

qsizetype encodedSize(const QString &text)
{
    return QFile::encodeName(text).size();
}

// The text cut to at most `bytes` encoded bytes, never inside a character.
QString cutToBytes(const QString &text, qsizetype bytes)
{
    QString cut = text;
    while (!cut.isEmpty() && encodedSize(cut) > bytes)
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
    return cut;
}

// The name with counter n in front of its extension, its stem cut so that the whole fits the file system; a
// leading point starts a hidden name, not an extension.
QString numberedName(const QString &name, int n)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    qsizetype stemEnd = dot > 0 ? dot : name.size();
    if (encodedSize(name.mid(stemEnd)) > kMaxExtensionBytes)
        stemEnd = name.size();
    const QString extension = (n == 0 ? QString() : u'-' + QString::number(n)) + name.mid(stemEnd);
    return cutToBytes(name.left(stemEnd), kMaxNameBytes - encodedSize(extension)) + extension;
}

// Taken by anything, a dangling link included.
bool isTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A file of its own in folder, created exclusively so that nothing else is opened through the name. Its name is
// short and hidden, whatever the length of the name it is meant for.
bool writeTemporary(const QDir &folder, const QByteArray &bytes, Durability durability, QFile &file)
{
    for (int n = 0; n <= kMaxCounter; ++n) {
        file.setFileName(folder.filePath(QStringLiteral(".new-%1.part").arg(n)));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
        if (!isTaken(file.fileName()))
            return false; // the folder refuses new files
    }
    if (!file.isOpen())
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush()
                         && (durability == Durability::Later || ::fsync(file.handle()) == 0);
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

// Gives the written temporary file the name, or the first free numbered form of it. 0, or the error of the move
// that failed (EEXIST when every form was taken).
int moveToFreeName(const QFile &file, const QDir &dir, const QString &name, QString &target)
{
    for (int n = 0; n <= kMaxCounter; ++n) {
        target = dir.filePath(numberedName(name, n));
        const int moved = moveWithoutReplacing(file.fileName(), target);
        if (moved != EEXIST)
            return moved;
    }
    return EEXIST;
}

// Failures that say nothing of the name: the file system is out of room or failing.
bool isStorageFailure(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EIO || error == EROFS;
}

} // namespace

QString portableName(const QString &name)
{
    QString portable = name;
    for (QChar &c : portable)
        if (QStringView(u"?*:<>|\"\\").contains(c))
            c = u'_';
    return portable;
}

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

QString writeNewFile(const QString &folder, const QString &name, const QByteArray &bytes, Durability durability)
{
    const QDir dir(folder);
    QFile file;
    if (name.isEmpty() || !writeTemporary(dir, bytes, durability, file))
        return {};
    QString target;
    if (moveToFreeName(file, dir, name, target) == 0)
        return target;
    file.remove();
    return {};
}

ReceivedFile writeReceivedFile(const QString &folder, const QString &name, const QByteArray &bytes,
                               Durability durability)
{
    const QDir dir(folder);
    QFile file;
    if (name.isEmpty())
        return ReceivedFile::NameRefused;
    if (!writeTemporary(dir, bytes, durability, file))
        return ReceivedFile::NotWritten;
    // The folder took the bytes: a failure to name them is the name's.
    QString target;
    int moved = moveToFreeName(file, dir, name, target);
    const QString portable = portableName(name);
    if (moved != 0 && !isStorageFailure(moved) && portable != name)
        moved = moveToFreeName(file, dir, portable, target);
    if (moved == 0)
        return ReceivedFile::Written;
    file.remove();
    return isStorageFailure(moved) ? ReceivedFile::NotWritten : ReceivedFile::NameRefused;
}

QString replaceFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QDir dir(folder);
    QFile file;
    if (name.isEmpty() || !writeTemporary(dir, bytes, Durability::Now, file))
        return {};
    const QString target = dir.filePath(numberedName(name, 0));
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        file.remove();
        return {};
    }
    return target;
}

} // namespace files
