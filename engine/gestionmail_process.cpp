// Message processing: a stored message becomes its readable "corps.txt" and its attachments in "PJ".
#include "engine/gestionmail.h"

#include "engine/key_folder_settings.h"
#include "engine/userfolder.h"
#include "platform/endofline.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "platform/zelvaron.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Type codes of the stored header.
constexpr int kClearMessage = 0;
constexpr int kNetworkMessage = 1;
constexpr int kSmimeMessage = 3;

constexpr char kArmourMarker[] = "#BINASCII1#";
const QString kContainerExtension = QStringLiteral(".zqz");

// A folder as the plug-in takes it: a POSIX path to which it appends file names directly.
QByteArray pluginFolder(const QString &path)
{
    QByteArray folder = QFile::encodeName(path);
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    return folder;
}

// The plug-in and the key folder that the plug-in calls for one message use.
struct PluginAccess
{
    const ZelvaronPlugin &plugin;
    QByteArray keyFolder;
};

// The message as received: the whole source and its body.
struct StoredMessage
{
    QByteArray raw;
    QByteArray text;
};

// A stored file read whole. Nothing when it is missing, or when it cannot be read, which clears `sound`.
std::optional<QByteArray> readStored(const QDir &dir, const char *name, bool &sound)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    std::optional<QByteArray> bytes = files::readAll(path);
    sound = sound && bytes;
    return bytes;
}

// Both files, or nothing: without either there is no text to make.
std::optional<StoredMessage> readStoredMessage(const QDir &dir, bool &sound)
{
    std::optional<QByteArray> raw = readStored(dir, messagefiles::kSource, sound);
    if (!raw)
        return std::nullopt;
    std::optional<QByteArray> text = readStored(dir, messagefiles::kRawBody, sound);
    if (!text)
        return std::nullopt;
    return StoredMessage{std::move(*raw), std::move(*text)};
}

bool writeBody(const QDir &dir, const QByteArray &bytes, files::Durability durability)
{
    return files::replaceWhole(dir.filePath(QString::fromLatin1(messagefiles::kBody)), bytes, std::nullopt, durability);
}

// A folder of the message directory, made when missing; its path, or nothing when it cannot be made.
std::optional<QString> subfolder(const QDir &dir, const char *name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!QFileInfo(path).isDir() && !dir.mkdir(QString::fromLatin1(name)))
        return std::nullopt;
    return path;
}

// What the user reads in place of a message that could not be decrypted: the code, the advice to reinstall
// the keys and reprocess, and the message as received.
QByteArray decryptionFailureText(int code, const QByteArray &received)
{
    const QString eol = QString::fromLatin1(kEndOfLine);
    const QString text = QStringLiteral("Ce message n'a pu être décrypté, Erreur : ") + QString::number(code) + eol
        + eol
        + QStringLiteral("S'il s'agit d'un problème, de clefs, vous pouvez réinstaller vos clefs et retraiter le "
                         "message")
        + eol + eol;
    return textcodec::encode(text, TextEncoding::Windows1252) + received;
}

// The body of an S/MIME message starts after its first blank line; a blank line at the very start does
// not count.
QByteArray smimeBody(const QByteArray &text)
{
    for (const QByteArray &blankLine : {QByteArrayLiteral("\r\r"), QByteArrayLiteral("\n\n"),
                                        QByteArrayLiteral("\r\n\r\n")}) {
        const qsizetype position = text.indexOf(blankLine);
        if (position > 0)
            return text.mid(position + blankLine.size());
    }
    return text;
}

// A clear message is split by the plug-in: its text becomes "corps.txt", its HTML part and attachments go
// to "PJBrutes". A message without any text (a document alone, a header alone) has an empty text: it is
// processed all the same, so that it is listed like any other, an index rebuild included.
bool splitClearMessage(const PluginAccess &plugin, const QDir &dir, const QByteArray &raw, files::Durability durability)
{
    const std::optional<QString> rawAttachments = subfolder(dir, messagefiles::kRawAttachments);
    if (!rawAttachments)
        return false;
    ZelvaronClass(plugin.plugin)
        .RBDEMIMER(raw, pluginFolder(dir.path()), pluginFolder(*rawAttachments), pluginFolder(*rawAttachments), 0);
    return dir.exists(QString::fromLatin1(messagefiles::kBody)) || writeBody(dir, {}, durability);
}

// "PJ" gets what "PJBrutes" holds: containers are decrypted into it every time (their documents never
// carry the container's name), other files are copied once, or again when forced. A container that does
// not decrypt stays in "PJBrutes" for a later reprocessing.
bool prepareAttachments(const PluginAccess &plugin, const QDir &dir, bool force, files::Durability durability)
{
    const std::optional<QString> attachments = subfolder(dir, messagefiles::kAttachments);
    if (!attachments)
        return false;
    const QDir target(*attachments);
    const QDir source(dir.filePath(QString::fromLatin1(messagefiles::kRawAttachments)));
    bool sound = true;
    for (const QString &name : files::entriesSortedByName(source.path())) {
        if (target.exists(name) && !force)
            continue;
        const QString path = source.filePath(name);
        if (name.endsWith(kContainerExtension, Qt::CaseInsensitive))
            ZelvaronClass(plugin.plugin)
                .RBDecrypterPieceJointe2(QFile::encodeName(path), pluginFolder(*attachments), plugin.keyFolder);
        else if (QFileInfo(path).isFile())
            sound = files::copyWhole(path, target.filePath(name), durability) && sound;
    }
    return sound;
}

} // namespace

bool gestionmail::isReceived(const QString &dir)
{
    return QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(messagefiles::kSource)));
}

bool gestionmail::ProcessMessage(int folder, const QString &id, bool force)
{
    const QString folderDir = folder >= 1 && folder <= kFolderSlots ? fclasseurs[folder] : QString();
    // The id names a directory of the folder, nothing else.
    if (folderDir.isEmpty() || id.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1String(".")
        || id == QLatin1String(".."))
        return false;
    const QString dir = QDir(folderDir).filePath(id);
    // A letter the user wrote holds nothing that its composer did not prepare, and its attachments are the files
    // its list names: a "PJ" made here, empty, would hide them from the reading window and from the count.
    if (!isReceived(dir))
        return QFileInfo(dir).isDir();
    const bool processed = processStored(dir, folder, id, force, nullptr, nullptr);
    // The row still counts what the first processing left in "PJ": none, when the keys were missing then.
    if (force)
        recountAttachments(folder, id);
    return processed;
}

bool gestionmail::ProcessReceived(const QString &dir, const QString &id, const QByteArray &source,
                                  const QByteArray &rawBody)
{
    return processStored(dir, userfolder::kInbox, id, false, &source, &rawBody);
}

bool gestionmail::processStored(const QString &path, int folder, const QString &id, bool force,
                                const QByteArray *source, const QByteArray *rawBody)
{
    const QDir dir(path);
    if (!dir.exists())
        return false;
    if (dir.exists(QString::fromLatin1(messagefiles::kBody)) && !force)
        return true;

    const PluginAccess plugin{m_plugin, pluginFolder(m_keys.fKeyFolderPath)};
    bool sound = true;
    // A message just received is processed from memory: its files are not read back, and what is written is
    // made durable with the rest of the message before its server copy may go.
    const files::Durability durability = source ? files::Durability::Later : files::Durability::Now;
    std::optional<StoredMessage> message;
    if (source && rawBody)
        message = StoredMessage{*source, *rawBody};
    else
        message = readStoredMessage(dir, sound);
    if (message) {
        int type = kClearMessage;
        QString correspondent, subject, copies, blindCopies;
        QDate date;
        readBrutheader(dir.path(), folder, correspondent, subject, copies, blindCopies, type, date);

        if (type == kNetworkMessage || message->text.contains(kArmourMarker)) {
            // A network-marked message without armour reads as an empty text.
            QByteArray clear;
            int code = 0;
            if (message->text.contains(kArmourMarker)) {
                QByteArray senderMessageId; // set by the sender: never used here
                code = ZelvaronClass(m_plugin).RBDecrypterMem4(message->text, clear, plugin.keyFolder,
                                                               senderMessageId);
            }
            if (code != 0) {
                sound = writeBody(dir, decryptionFailureText(code, message->text), durability);
            } else {
                // The library hands back Windows-1252, the encoding of "corps.txt": the bytes go as they are.
                sound = writeBody(dir, clear, durability);
                if (sound && fuserexportauto)
                    exporter(textcodec::decode(clear, TextEncoding::Windows1252), id + QLatin1Char('.') + fextension);
            }
        } else if (type == kSmimeMessage) {
            sound = writeBody(dir, smimeBody(message->text), durability);
        } else if (type == kClearMessage) {
            sound = splitClearMessage(plugin, dir, message->raw, durability);
        }
    }
    return prepareAttachments(plugin, dir, force, durability) && sound;
}
