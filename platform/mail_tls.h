#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

class QSslSocket;

// TLS for the mail sessions (POP3's STLS, SMTP's STARTTLS): the server's certificate must verify for the name
// connected to, and a handshake that fails says why.
namespace mailtls {

// Before the handshake: the server's certificate must verify against the authorities of the default TLS
// configuration and `authorities`, for `peerName`; one that does not fails the handshake.
void requireVerifiedPeer(QSslSocket &socket, const QString &peerName, const QList<QSslCertificate> &authorities = {});

// What one session's handshake found wrong with the server's certificate.
class CertificateCheck
{
public:
    // The faults that the socket reported (its sslErrors signal).
    void record(const QList<QSslError> &errors);
    // The certificate did not verify.
    bool refused() const { return !m_faults.isEmpty(); }
    // Why the handshake failed: the certificate's faults, or else the socket's own error.
    QString failureText(const QSslSocket &socket) const;

private:
    QString m_faults;
};

} // namespace mailtls
