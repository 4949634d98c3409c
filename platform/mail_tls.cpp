/*
 * Sets a socket to verify its peer, and keeps one session's certificate faults so that a failed
 * handshake is explained by them or else by the socket's own error.
 */
#include "platform/mail_tls.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>

namespace mailtls {

void requireVerifiedPeer(QSslSocket &socket, const QString &peerName, const QList<QSslCertificate> &authorities)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The given authorities are added to the default ones, not put in their place.
    if (!authorities.isEmpty())
        configuration.addCaCertificates(authorities);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(configuration);
    socket.setPeerVerifyName(peerName);
}

void CertificateCheck::record(const QList<QSslError> &errors)
{
    QStringList texts;
    for (const QSslError &error : errors)
        texts << error.errorString();
    // An empty list leaves m_faults empty, so refused() stays false.
    m_faults = texts.join(QStringLiteral(" ; "));
}

QString CertificateCheck::failureText(const QSslSocket &socket) const
{
    return refused() ? m_faults : socket.errorString();
}

} // namespace mailtls
