#include "platform/testing/mailoracle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>

QStringList ParsedMail::values(const QString &name) const
{
    QStringList out;
    for (const auto &[headerName, value] : headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            out.append(value);
    }
    return out;
}

QStringList ParsedMail::names() const
{
    QStringList out;
    for (const auto &header : headers)
        out.append(header.first);
    return out;
}

ParsedMail parseMail(const QByteArray &message)
{
    QTemporaryFile file;
    if (!file.open() || file.write(message) != message.size() || !file.flush())
        qFatal("mail oracle: cannot write the message");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZEL_MAIL_ORACLE), file.fileName()});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        qFatal("mail oracle failed: %s", python.readAllStandardError().constData());
    const QJsonObject root = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    ParsedMail mail;
    for (const QJsonValue header : root.value(QLatin1String("headers")).toArray())
        mail.headers.append({header.toArray().at(0).toString(), header.toArray().at(1).toString()});
    mail.subject = root.value(QLatin1String("subject")).toString();
    for (const QJsonValue defect : root.value(QLatin1String("defects")).toArray())
        mail.defects.append(defect.toString());
    for (const QJsonValue value : root.value(QLatin1String("parts")).toArray()) {
        const QJsonObject part = value.toObject();
        mail.parts.append({part.value(QLatin1String("type")).toString(), part.value(QLatin1String("charset")).toString(),
                           part.value(QLatin1String("transferEncoding")).toString(),
                           part.value(QLatin1String("disposition")).toString(),
                           part.value(QLatin1String("filename")).toString(), part.value(QLatin1String("name")).toString(),
                           QByteArray::fromBase64(part.value(QLatin1String("payload")).toString().toLatin1())});
    }
    return mail;
}
