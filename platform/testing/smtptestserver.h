#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QString>

// The private SMTP servers (aiosmtpd on 127.0.0.1) that the test-server script starts, as tests see them.
// Each server delivers every accepted message into the Maildir of each recipient's local part, stamped
// with the session it came through; tests running side by side use names of their own (uniqueName()), so
// they never share a mailbox. Accounts are those of the POP3 servers (Pop3TestServer::createAccount).
class SmtpTestServer
{
public:
    enum class Kind {
        Plain,     // AUTH LOGIN and PLAIN, no TLS
        PlainOnly, // AUTH PLAIN only, no TLS
        NoAuth,    // no AUTH offered
        Helo,      // refuses EHLO
        Tls,       // STARTTLS, AUTH once encrypted
    };

    // Recipients whose local part starts with this are refused (550).
    static constexpr char kRefusedPrefix[] = "refuse";
    // Recipients whose local part starts with this are refused as having a full mailbox (552).
    static constexpr char kFullMailboxPrefix[] = "full";
    // A transaction with a recipient whose local part starts with this has its data refused (554).
    static constexpr char kFailDataPrefix[] = "fail-data";
    // Recipients refused for now (451) the first time their address is given, accepted afterwards.
    static constexpr char kLaterPrefix[] = "later";
    // A transaction with a recipient whose local part starts with this has its data refused as too large (552).
    static constexpr char kTooLargePrefix[] = "toobig";
    // A recipient whose local part starts with this is answered 421 and the line is closed (a server going down).
    static constexpr char kClosingPrefix[] = "closing";
    // A transaction with a recipient whose local part starts with this is delivered at once, but its data is
    // answered only once answer() is called for that local part: a server slow to confirm what it already keeps.
    static constexpr char kSlowPrefix[] = "slow";

    // A name the STARTTLS server's certificate holds besides 127.0.0.1 and localhost, for clients that reach
    // the servers through a proxy (PortRedirect): connections to loopback addresses bypass proxies.
    static constexpr char kHostName[] = "smtp.zelmora.test";

    // Reads the file that the start script wrote; isValid() is false without it.
    explicit SmtpTestServer(const QString &envFile);

    bool isValid() const { return !m_values.isEmpty(); }
    quint16 port(Kind kind) const;
    // The authority that signed the STARTTLS server's certificate.
    QList<QSslCertificate> authority() const;

    // A name no other test uses: lower-case letters, digits and "-", starting with the prefix.
    static QString uniqueName(const QString &prefix);

    // A delivered copy: the session stamp's values and the message as the client sent it.
    struct Delivery
    {
        QMap<QString, QString> session; // server, tls, auth, from, seq
        QByteArray message;
    };
    // What the Maildir of that local part holds, in the order the servers accepted it.
    QList<Delivery> delivered(const QString &localPart) const;
    // Lets the server answer the data it holds for that local part, and any data it is given for it later at once.
    bool answer(const QString &localPart) const;
    // The authentication log entries (commands and checks) that name that user.
    QList<QJsonObject> authEntries(const QString &user) const;

private:
    QString value(const QString &key) const { return m_values.value(key); }

    QMap<QString, QString> m_values;
};
