#include "composer/outbox_texts.h"

#include "composer/message_line_end.h"
#include "engine/gestionmail.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "platform/zelvaron.h"
#include "zelkit/status.h"

#include <QDir>
#include <QFile>

namespace outboxtexts {

namespace {

// The attachment container's format argument for compressed containers; the plug-in writes one form anyway.
constexpr int32_t kCompressedFormat = 2;

bool writeFile(const QDir &directory, const QString &name, const QByteArray &bytes)
{
    return files::replaceWhole(directory.filePath(name), bytes);
}

// The texts for the network recipients, when there are any: 0, or the status of what failed.
int writeNetworkTexts(const QDir &dir, const Message &message, const SenderKey &key, const ZelvaronPlugin &plugin)
{
    if (message.networkRecipients.isEmpty())
        return zelkit::kOk;

    const QByteArray keyName = key.name.toUtf8();
    const QByteArray keyFolder = QFile::encodeName(key.folder);
    QByteArray armoured;
    QByteArray identifier;
    // The plug-in reads the text as Windows-1252, as "corps.txt" is written: "€", "œ", "—" and the typographic
    // quotes reach the recipient as typed.
    const int32_t encrypted = ZelvaronClass(plugin).RBCrypterMem4(textcodec::encode(message.text, TextEncoding::Windows1252),
                                                                  armoured, keyName, keyFolder, {}, {}, identifier);
    if (!writeFile(dir, QStringLiteral("corpsbrut.txt"), armoured))
        return encrypted != zelkit::kOk ? encrypted : kWriteFailed;
    if (encrypted != zelkit::kOk || message.attachments.isEmpty())
        return encrypted;

    QStringList paths;
    for (const QString &path : message.attachments)
        paths.append(gestionmail::myencode8bits(path));
    const QByteArray pathList = QFile::encodeName(paths.join(u'|'));
    const int32_t packed = ZelvaronClass(plugin).RBCrypterPieceJointe2(
        pathList, QFile::encodeName(dir.filePath(QStringLiteral("pj.zqz"))), keyName, keyFolder,
        message.networkRecipients.join(u',').toUtf8(), key.compress ? kCompressedFormat : 0);
    if (packed != zelkit::kOk)
        return packed;
    return writeFile(dir, QStringLiteral("infopj.txt"), pathList) ? zelkit::kOk : kWriteFailed;
}

} // namespace

QString messageText(const QString &patientHeader, const QString &body)
{
    QString text = patientHeader + body + kMessageLineEnd;
    if (!patientHeader.isEmpty())
        text += kMessageLineEnd + QStringLiteral("****FIN****") + kMessageLineEnd
                + QStringLiteral("****FINFICHIER****");
    return text;
}

int write(const QString &directory, const Message &message, const SenderKey &key, const ZelvaronPlugin &plugin)
{
    const QDir dir(directory);
    if (const int encrypted = writeNetworkTexts(dir, message, key, plugin); encrypted != zelkit::kOk)
        return encrypted;
    // Written last: "corps.txt" is what makes the directory a queued message for the clean-up at quit and for
    // an index rebuild, so a save that fails before it leaves an abandoned draft and nothing to send.
    return writeFile(dir, QStringLiteral("corps.txt"), textcodec::encode(message.text, TextEncoding::Windows1252))
               ? zelkit::kOk
               : kWriteFailed;
}

} // namespace outboxtexts
