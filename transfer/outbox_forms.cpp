#include "transfer/outbox_forms.h"

#include "engine/userfolder.h"
#include "platform/files.h"
#include "platform/quotedprintable.h"
#include "platform/sqldatabase.h"
#include "platform/textcodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace outboxforms {
namespace {

const QString kRecipientsOfMode =
    QStringLiteral("select * from infos where (token='To' or token='Cc' or token='Bcc') and value2=?");
const QString kAttachmentRows = QStringLiteral("select * from infos where (token='PJ')");

const QString kValue = QStringLiteral("value1");

// Adds the entry's recipients of that mode by their kind; false when it has none.
bool addRecipients(SqlDatabase &infos, const char *mode, OutgoingMail &mail)
{
    const std::optional<SqlRows> rows = infos.select(kRecipientsOfMode, {QString::fromLatin1(mode)});
    if (!rows)
        return false;
    for (int row = 0; row < rows->size(); ++row) {
        const QString token = rows->value(row, QStringLiteral("token")).toString();
        const QString address = rows->value(row, kValue).toString();
        if (token == QLatin1String("To"))
            mail.AddRecipient(address);
        else if (token == QLatin1String("Cc"))
            mail.AddCCRecipient(address);
        else
            mail.AddBCCRecipient(address);
        QCoreApplication::processEvents();
    }
    return !rows->isEmpty();
}

// A message file as Windows-1252 text; a missing one gives the empty text.
QString textOf(const OutboxEntry &entry, const char *fileName)
{
    const std::optional<QByteArray> bytes = files::readAll(QDir(entry.directory).filePath(QLatin1String(fileName)));
    return bytes ? textcodec::decode(*bytes, TextEncoding::Windows1252) : QString();
}

void fillCommon(OutgoingMail &mail, const OutboxEntry &entry, const char *bodyFile)
{
    mail.FromAddress = entry.from;
    mail.Subject = wrapped(entry.subject);
    mail.BodyPlainText = textOf(entry, bodyFile);
}

// Every attachment file of the entry that still exists, under its own name.
void attachFiles(SqlDatabase &infos, OutgoingMail &mail)
{
    const std::optional<SqlRows> rows = infos.select(kAttachmentRows);
    for (int row = 0; rows && row < rows->size(); ++row) {
        const QString path = rows->value(row, kValue).toString();
        OutgoingAttachment attachment;
        if (QFileInfo(path).isFile() && attachment.LoadFromFile(path)) {
            attachment.Name = wrapped(QFileInfo(path).fileName());
            mail.Attachments.append(attachment);
        }
        QCoreApplication::processEvents();
    }
}

} // namespace

QString wrapped(const QString &text)
{
    const QByteArray latin1 = textcodec::encode(text, TextEncoding::Latin1);
    return QStringLiteral("=?iso-8859-1?Q?") + QString::fromLatin1(quotedprintable::encodeOneLine(latin1))
           + QStringLiteral("?=");
}

QList<OutgoingMail> build(const OutboxEntry &entry, SqlDatabase &infos)
{
    QList<OutgoingMail> forms;

    OutgoingMail clear;
    if (addRecipients(infos, kClear, clear)) {
        fillCommon(clear, entry, messagefiles::kBody);
        clear.AppendHeader(QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("8bit"));
        attachFiles(infos, clear);
        forms.append(clear);
    }

    OutgoingMail smime;
    if (addRecipients(infos, kSmime, smime)) {
        fillCommon(smime, entry, messagefiles::kSmime);
        const QString envelope = u'"' + QLatin1String(messagefiles::kSmime) + u'"';
        smime.AppendHeader(QStringLiteral("MIME-Version"), QStringLiteral("1.0"));
        smime.AppendHeader(QStringLiteral("X-Mailer"), QStringLiteral("ZELMORA"));
        smime.AppendHeader(QStringLiteral("References"), entry.id);
        smime.AppendHeader(QStringLiteral("In-Reply-To"), entry.from);
        smime.AppendHeader(QStringLiteral("X-Priority"), QStringLiteral("3"));
        smime.AppendHeader(QStringLiteral("Content-type"),
                           QStringLiteral("application/x-pkcs7-mime; smime-type=enveloped-data; name=") + envelope);
        smime.AppendHeader(QStringLiteral("Content-Transfer-Encoding"), QStringLiteral("base64"));
        smime.AppendHeader(QStringLiteral("Content-Disposition"), QStringLiteral("attachment; filename=") + envelope);
        forms.append(smime);
    }

    OutgoingMail network;
    if (addRecipients(infos, kNetwork, network)) {
        fillCommon(network, entry, messagefiles::kRawBody);
        OutgoingAttachment container;
        const QString containerPath = QDir(entry.directory).filePath(QLatin1String(messagefiles::kContainer));
        if (QFileInfo(containerPath).isFile() && container.LoadFromFile(containerPath))
            network.Attachments.append(container);
        forms.append(network);
    }
    return forms;
}

} // namespace outboxforms
