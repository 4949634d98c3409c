#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QString>

// The private Dovecot servers that scripts/mail-test-servers.sh starts, as tests and benchmarks see them: one
// without TLS, one offering STLS with a certificate of a test authority. Each test makes accounts of its own, so
// tests running side by side never share a mailbox; mail goes straight into the account's Maildir.
class Pop3TestServer
{
public:
    struct Account
    {
        QString user;
        QString password;
        QString maildir;
        int delivered = 0;
    };

    // Reads the file that the start script wrote; isValid() is false without it.
    explicit Pop3TestServer(const QString &envFile);

    bool isValid() const { return !m_values.isEmpty(); }
    quint16 plainPort() const;
    quint16 tlsPort() const;
    // The authority that signed the STLS server's certificate (for 127.0.0.1 and localhost).
    QList<QSslCertificate> authority() const;

    // A new account on both servers, with an empty mailbox.
    Account createAccount(const QString &password = QStringLiteral("secret"));
    // Adds a message at the end of the mailbox: messages are numbered in the order they were delivered.
    void deliver(Account &account, const QByteArray &message) const;
    // The same for a message written into a file (one too large to be held): the file moves into the mailbox.
    void deliverFile(Account &account, const QString &path) const;
    // The messages still on the server, in mailbox order; of each only its first `most` bytes when given.
    QList<QByteArray> mailbox(const Account &account, qint64 most = -1) const;

    QString plainLog() const;
    QString tlsLog() const;

private:
    QString value(const QString &key) const { return m_values.value(key); }
    // Where the next message of the account goes.
    QString nextDelivery(Account &account) const;
    void giveToMailUser(const QString &path) const;

    QMap<QString, QString> m_values;
};
