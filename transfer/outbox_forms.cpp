/*
 * Turns one outbox entry and the rows of its per-message infos table into the messages to send.
 * modes finds which recipient modes have at least one addressed row. build then makes one
 * OutgoingMail for each mode not yet sent, in the order clear, S/MIME, network. Each form takes
 * only the recipients of its own mode, and gets the sender, the encoded subject and a body text
 * from fillCommon. The forms differ in the body file they read, their headers and their
 * attachments.
 */
#include "transfer/outbox_forms.h"

#include "platform/files.h"
#include "platform/message_files.h"
#include "platform/sqldatabase.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFileInfo>

namespace outboxforms {
namespace {

// Column names of an infos row: the row's kind, its value (an address, a path or the subject), and
// the recipient mode.
const QString kToken = QStringLiteral("token");
const QString kValue = QStringLiteral("value1");
const QString kMode = QStringLiteral("value2");

// A recipient row of that mode. A row without an address (a reply to a message that had no sender) names
// nobody: it is no recipient, and no server is asked to take it.
bool isRecipient(const SqlRows &infos, int row, const char *mode)
{
    const QString token = infos.value(row, kToken).toString();
    // Rows of other kinds, such as Subject or PJ, never count as recipients, whatever their mode
    // column holds.
    return (token == QLatin1String("To") || token == QLatin1String("Cc") || token == QLatin1String("Bcc"))
        && infos.value(row, kMode).toString() == QLatin1String(mode)
        && !infos.value(row, kValue).toString().trimmed().isEmpty();
}

// Adds the entry's recipients of that mode by their kind, in the order of the rows; false when it has none.
bool addRecipients(const SqlRows &infos, const char *mode, OutgoingMail &mail)
{
    bool any = false;
    for (int row = 0; row < infos.size(); ++row) {
        if (!isRecipient(infos, row, mode))
            continue;
        const QString token = infos.value(row, kToken).toString();
        const QString address = infos.value(row, kValue).toString();
        // isRecipient has already limited the token to To, Cc or Bcc, so the final branch only
        // ever sees Bcc.
        if (token == QLatin1String("To"))
            mail.AddRecipient(address);
        else if (token == QLatin1String("Cc"))
            mail.AddCCRecipient(address);
        else
            mail.AddBCCRecipient(address);
        any = true;
    }
    return any;
}

// A message file as Windows-1252 text; a missing one gives the empty text.
QString textOf(const OutboxEntry &entry, const char *fileName)
{
    const std::optional<QByteArray> bytes = files::readAll(QDir(entry.directory).filePath(QLatin1String(fileName)));
    // A file that cannot be read gives an empty body rather than an error.
    return bytes ? textcodec::decode(*bytes, TextEncoding::Windows1252) : QString();
}

void fillCommon(OutgoingMail &mail, const OutboxEntry &entry, const char *bodyFile)
{
    mail.FromAddress = entry.from;
    mail.Subject = OutgoingMail::encodedSubject(entry.subject);
    mail.BodyPlainText = textOf(entry, bodyFile);
}

// Every attachment file of the entry, under its own name. The files are read only now, from where the user
// chose them: the names of those that are gone or cannot be read go to `unreadable`.
void attachFiles(const SqlRows &infos, OutgoingMail &mail, QStringList &unreadable)
{
    for (int row = 0; row < infos.size(); ++row) {
        if (infos.value(row, kToken).toString() != QLatin1String("PJ"))
            continue;
        const QString path = infos.value(row, kValue).toString();
        OutgoingAttachment attachment;
        // The isFile check sends a missing path or a folder to unreadable without trying to load
        // it. Only the leaf file name is reported and used as the attachment name.
        if (QFileInfo(path).isFile() && attachment.LoadFromFile(path)) {
            attachment.Name = OutgoingMail::encodedName(QFileInfo(path).fileName());
            mail.Attachments.append(attachment);
        } else {
            unreadable.append(QFileInfo(path).fileName());
        }
    }
}

OutgoingMail clearForm(const OutboxEntry &entry, const SqlRows &infos, QStringList &unreadable)
{
    OutgoingMail clear;
    // Only the clear form carries the user's attachment files and the 8bit body.
    addRecipients(infos, kClear, clear);
    fillCommon(clear, entry, messagefiles::kBody);
    clear.AppendHeader(QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("8bit"));
    attachFiles(infos, clear, unreadable);
    return clear;
}

OutgoingMail smimeForm(const OutboxEntry &entry, const SqlRows &infos)
{
    OutgoingMail smime;
    addRecipients(infos, kSmime, smime);
    fillCommon(smime, entry, messagefiles::kSmime);
    // The quoted file name is used twice, as the Content-type name and as the Content-Disposition
    // filename.
    const QString envelope = u'"' + QLatin1String(messagefiles::kSmime) + u'"';
    smime.AppendHeader(QStringLiteral("MIME-Version"), QStringLiteral("1.0"));
    smime.AppendHeader(QStringLiteral("X-Mailer"), QStringLiteral("ZELMORA"));
    smime.AppendHeader(QStringLiteral("References"), entry.id);
    smime.AppendHeader(QStringLiteral("In-Reply-To"), entry.from);
    smime.AppendHeader(QStringLiteral("X-Priority"), QStringLiteral("3"));
    // The S/MIME form has no attachment list: the headers present its body, read from the kSmime
    // file, as a base64 enveloped-data attachment.
    smime.AppendHeader(QStringLiteral("Content-type"),
                       QStringLiteral("application/x-pkcs7-mime; smime-type=enveloped-data; name=") + envelope);
    smime.AppendHeader(QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("base64"));
    smime.AppendHeader(QStringLiteral("Content-Disposition"), QStringLiteral("attachment; filename=") + envelope);
    return smime;
}

OutgoingMail networkForm(const OutboxEntry &entry, const SqlRows &infos)
{
    OutgoingMail network;
    addRecipients(infos, kNetwork, network);
    fillCommon(network, entry, messagefiles::kRawBody);
    OutgoingAttachment container;
    const QString containerPath = QDir(entry.directory).filePath(QLatin1String(messagefiles::kContainer));
    // A missing or unreadable container is silently left out; unlike the clear form's files, it is
    // not added to unreadable.
    if (QFileInfo(containerPath).isFile() && container.LoadFromFile(containerPath))
        network.Attachments.append(container);
    return network;
}

} // namespace

QString subject(const SqlRows &infos)
{
    // The first Subject row wins; with none, the result is an empty string.
    for (int row = 0; row < infos.size(); ++row)
        if (infos.value(row, kToken).toString() == QLatin1String("Subject"))
            return infos.value(row, kValue).toString();
    return {};
}

QStringList modes(const SqlRows &infos)
{
    QStringList out;
    // The outer loop fixes the order, and break keeps each mode to one entry. For example, a Cc
    // row in "En Clair" and a To row in "S/MIME" give ["En Clair", "S/MIME"], whatever the order
    // of the rows.
    for (const char *mode : {kClear, kSmime, kNetwork}) {
        for (int row = 0; row < infos.size(); ++row) {
            if (isRecipient(infos, row, mode)) {
                out.append(QLatin1String(mode));
                break;
            }
        }
    }
    return out;
}

QList<OutboxForm> build(const OutboxEntry &entry, const SqlRows &infos, const QStringList &sent,
                        QStringList &unreadable)
{
    QList<OutboxForm> forms;
    for (const QString &mode : modes(infos)) {
        // Modes listed in sent are skipped, so no form is built again for them.
        if (sent.contains(mode))
            continue;
        // The last branch is the network form: modes only ever returns the three mode texts.
        if (mode == QLatin1String(kClear))
            forms.append({mode, clearForm(entry, infos, unreadable)});
        else if (mode == QLatin1String(kSmime))
            forms.append({mode, smimeForm(entry, infos)});
        else
            forms.append({mode, networkForm(entry, infos)});
    }
    return forms;
}

} // namespace outboxforms
