/*
 * Parses the key=value file the start script wrote and answers tests from it. Ports and the
 * authority path come straight from keys, while ROOT locates the Maildirs, answer marker files and
 * the JSON-lines authentication log the servers write.
 */
#include "platform/testing/smtptestserver.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

SmtpTestServer::SmtpTestServer(const QString &envFile)
{
    for (const QByteArray &line : readFile(envFile).split('\n')) {
        // A line with no "=" or starting with one is skipped; the value keeps all after the first
        // "=", so "A=b=c" stores "b=c" under "A".
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            m_values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
}

quint16 SmtpTestServer::port(Kind kind) const
{
    switch (kind) {
    case Kind::Plain:
        return value(QStringLiteral("SMTP_PLAIN_PORT")).toUShort();
    case Kind::PlainOnly:
        return value(QStringLiteral("SMTP_PLAINONLY_PORT")).toUShort();
    case Kind::NoAuth:
        return value(QStringLiteral("SMTP_NOAUTH_PORT")).toUShort();
    case Kind::Helo:
        return value(QStringLiteral("SMTP_HELO_PORT")).toUShort();
    case Kind::Tls:
        return value(QStringLiteral("SMTP_TLS_PORT")).toUShort();
    }
    return 0;
}

QList<QSslCertificate> SmtpTestServer::authority() const
{
    return QSslCertificate::fromPath(value(QStringLiteral("CA_CERT")));
}

QString SmtpTestServer::uniqueName(const QString &prefix)
{
    // The process id separates concurrent test programs and the counter separates calls within
    // one, so "x" gives x-<pid>-0, then x-<pid>-1.
    static QAtomicInt counter;
    return QStringLiteral("%1-%2-%3").arg(prefix).arg(::getpid()).arg(counter.fetchAndAddRelaxed(1));
}

QList<SmtpTestServer::Delivery> SmtpTestServer::delivered(const QString &localPart) const
{
    QList<Delivery> out;
    const QDir dir(value(QStringLiteral("ROOT")) + QStringLiteral("/mail/") + localPart + QStringLiteral("/new"));
    static const QRegularExpression field(QStringLiteral("(\\w+)=([^;\\r\\n]*)"));
    for (const QString &name : dir.entryList(QDir::Files)) {
        QByteArray message = readFile(dir.filePath(name));
        // The first line is the session stamp; end is one past its newline, or 0 without one, and
        // then the stamp is empty and the whole file is the message.
        const qsizetype end = message.indexOf('\n') + 1;
        Delivery delivery;
        // Only text after the stamp's first ":" is searched, for name=value pairs each ending at
        // ";" or a line end.
        auto fields = field.globalMatch(QString::fromUtf8(message.left(end)).section(u':', 1));
        while (fields.hasNext()) {
            const auto match = fields.next();
            delivery.session.insert(match.captured(1), match.captured(2));
        }
        delivery.message = message.mid(end);
        out.append(delivery);
    }
    // Directory listing order is not acceptance order, so copies are sorted by seq; a missing seq
    // counts as 0.
    std::sort(out.begin(), out.end(), [](const Delivery &a, const Delivery &b) {
        return a.session.value(QStringLiteral("seq")).toInt() < b.session.value(QStringLiteral("seq")).toInt();
    });
    return out;
}

bool SmtpTestServer::answer(const QString &localPart) const
{
    QFile file(value(QStringLiteral("ROOT")) + QStringLiteral("/answer-") + localPart);
    return file.open(QIODevice::WriteOnly);
}

QList<QJsonObject> SmtpTestServer::authEntries(const QString &user) const
{
    QList<QJsonObject> out;
    for (const QByteArray &line : readFile(value(QStringLiteral("ROOT")) + QStringLiteral("/smtp-auth.log")).split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (!entry.isEmpty() && entry.value(QLatin1String("user")).toString() == user)
            out.append(entry);
    }
    return out;
}
