/*
 * Copies the default TLS configuration, adds the certificates and installs the copy; the
 * destructor reinstalls the saved one, so nested instances must end in reverse order.
 */
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// A test authority trusted by every TLS session started while the object lives.
class TrustedAuthority
{
public:
    explicit TrustedAuthority(const QList<QSslCertificate> &authority) : m_saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration configuration = m_saved;
        configuration.addCaCertificates(authority);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    ~TrustedAuthority() { QSslConfiguration::setDefaultConfiguration(m_saved); }
    // Copies would each restore the same saved configuration.
    TrustedAuthority(const TrustedAuthority &) = delete;
    TrustedAuthority &operator=(const TrustedAuthority &) = delete;

private:
    QSslConfiguration m_saved;
};
