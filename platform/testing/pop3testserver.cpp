/*
 * Reads the key and value file written by the server start script. It uses those values to make
 * accounts, put mail straight into each account's Maildir and read it back in delivery order.
 * Delivery file names start with a count from a fixed base, so sorting by that leading number
 * gives mailbox order. Every directory and message is handed to the servers' mail user.
 */
#include "platform/testing/pop3testserver.h"

#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

#include <unistd.h>

namespace {

// Counted across threads; together with the process id it makes each account name unique, such as
// "u4321x2" for the second account of process 4321.
std::atomic<int> g_accounts{0};

// Dovecot numbers new mail by the time at the head of the file name.
constexpr qint64 kFirstDeliveryTime = 1000000000;

qint64 deliveryTime(const QString &fileName)
{
    // The number before the first dot: "1000000003.M1P77.zeltest" gives 1000000003.
    return fileName.section(u'.', 0, 0).toLongLong();
}

} // namespace

Pop3TestServer::Pop3TestServer(const QString &envFile)
{
    QFile file(envFile);
    // Without the file no values are read, and isValid() reports false.
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(u'=');
        // Lines without "=", or starting with it, are skipped; a key given twice keeps its last
        // value.
        if (equals > 0)
            m_values.insert(line.left(equals), line.mid(equals + 1));
    }
}

quint16 Pop3TestServer::plainPort() const
{
    // A missing or unparsable value reads as port 0.
    return value(QStringLiteral("PLAIN_PORT")).toUShort();
}

quint16 Pop3TestServer::tlsPort() const
{
    return value(QStringLiteral("TLS_PORT")).toUShort();
}

QList<QSslCertificate> Pop3TestServer::authority() const
{
    return QSslCertificate::fromPath(value(QStringLiteral("CA_CERT")));
}

Pop3TestServer::Account Pop3TestServer::createAccount(const QString &password)
{
    Account account;
    account.user = QStringLiteral("u%1x%2").arg(QCoreApplication::applicationPid()).arg(++g_accounts);
    account.password = password;
    const QDir root(value(QStringLiteral("ROOT")));
    account.maildir = root.filePath(QStringLiteral("mail/") + account.user);
    // The empty entry makes the Maildir itself, before its three subdirectories.
    for (const char *sub : {"", "/cur", "/new", "/tmp"}) {
        QDir().mkpath(account.maildir + QLatin1String(sub));
        giveToMailUser(account.maildir + QLatin1String(sub));
    }
    const QString users = root.filePath(QStringLiteral("users/") + account.user);
    // Writes one line per user file: the name, the password under the {PLAIN} scheme, then empty
    // fields.
    files::replaceWhole(users, (account.user + QStringLiteral(":{PLAIN}") + password + QStringLiteral("::::::\n")).toUtf8(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther);
    return account;
}

QString Pop3TestServer::nextDelivery(Account &account) const
{
    // The first delivery of an account is at the base time, the next one second later, and so on.
    const qint64 time = kFirstDeliveryTime + account.delivered++;
    return QDir(account.maildir).filePath(QStringLiteral("new/%1.M1P%2.zeltest").arg(time).arg(::getpid()));
}

void Pop3TestServer::deliver(Account &account, const QByteArray &message) const
{
    const QString path = nextDelivery(account);
    files::replaceWhole(path, message,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                            | QFileDevice::ReadOther);
    giveToMailUser(path);
}

void Pop3TestServer::deliverFile(Account &account, const QString &file) const
{
    const QString path = nextDelivery(account);
    // Another file system: copied, then removed.
    if (!QFile::rename(file, path) && (!QFile::copy(file, path) || !QFile::remove(file)))
        qWarning("cannot deliver %s", qPrintable(file));
    // A failed move only warns, and the permissions and owner are still set on the target path.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    giveToMailUser(path);
}

QList<QByteArray> Pop3TestServer::mailbox(const Account &account, qint64 most) const
{
    QStringList paths;
    for (const char *sub : {"new", "cur"}) {
        const QDir dir(QDir(account.maildir).filePath(QLatin1String(sub)));
        for (const QString &name : dir.entryList(QDir::Files))
            paths << dir.filePath(name);
    }
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return deliveryTime(QFileInfo(a).fileName()) < deliveryTime(QFileInfo(b).fileName());
    });
    QList<QByteArray> messages;
    for (const QString &path : paths) {
        QFile file(path);
        // A file that cannot be opened gives an empty message in its place, so the numbering
        // holds.
        messages << (file.open(QIODevice::ReadOnly) ? (most < 0 ? file.readAll() : file.read(most)) : QByteArray());
    }
    return messages;
}

QString Pop3TestServer::plainLog() const
{
    // A log that cannot be read gives an empty string.
    return QString::fromUtf8(files::readAll(value(QStringLiteral("PLAIN_LOG"))).value_or(QByteArray()));
}

QString Pop3TestServer::tlsLog() const
{
    return QString::fromUtf8(files::readAll(value(QStringLiteral("TLS_LOG"))).value_or(QByteArray()));
}

void Pop3TestServer::giveToMailUser(const QString &path) const
{
    // The servers read and change the mail as their own mail user.
    const QByteArray name = QFile::encodeName(path);
    if (::chown(name.constData(), value(QStringLiteral("MAIL_UID")).toUInt(), value(QStringLiteral("MAIL_GID")).toUInt())
        != 0)
        qWarning("cannot give %s to the mail user", name.constData());
}
