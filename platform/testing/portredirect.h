#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>

// Sends the program's connections to fixed service ports (SMTP's 25 and 587) to private test servers: while it
// lives, every socket goes through a SOCKS5 proxy of its own on loopback, which connects each requested port
// to the port it is mapped to on 127.0.0.1 and records the ports asked for. A port it does not map is refused.
class PortRedirect : public QObject
{
public:
    explicit PortRedirect(QMap<quint16, quint16> ports);
    ~PortRedirect() override;

    // The destination ports the program asked for, in order.
    const QList<quint16> &requestedPorts() const { return m_requested; }

private:
    void accept();

    QTcpServer m_server;
    QMap<quint16, quint16> m_ports;
    QList<quint16> m_requested;
};
