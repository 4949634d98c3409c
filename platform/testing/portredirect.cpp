/*
 * Acts as a SOCKS5 proxy on loopback for the whole process, set as the application proxy while the
 * object lives. It sends each CONNECT on to a mapped local port. For each client a buffer and a
 * greeted flag are shared by its lambdas: the greeting is answered first, then the request is
 * parsed and the upstream socket connects. From then on bytes pass both ways, with at most 1 MiB
 * held toward the client. Every requested port is recorded.
 */
#include "platform/testing/portredirect.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtEndian>

namespace {

// The length of a complete CONNECT request at the start of `bytes`, 0 while it is incomplete.
qsizetype requestLength(const QByteArray &bytes)
{
    // The fifth byte is the first one the address length can depend on.
    if (bytes.size() < 5)
        return 0;
    qsizetype address = 0;
    // The address type in the fourth byte sets the address length. A 9-byte name gives 1 + 9 = 10,
    // so the request is 4 + 10 + 2 = 16 bytes, with the port last. An unknown type gives -1.
    switch (bytes.at(3)) {
    case 1:
        address = 4;
        break;
    case 3:
        address = 1 + static_cast<unsigned char>(bytes.at(4));
        break;
    case 4:
        address = 16;
        break;
    default:
        return -1;
    }
    const qsizetype length = 4 + address + 2;
    return bytes.size() >= length ? length : 0;
}

// What the proxy holds at most of a server's bytes that the program has not taken in: beyond it the server waits, as
// it would for the program itself.
constexpr qint64 kRelayedBytes = 1 << 20;

} // namespace

PortRedirect::PortRedirect(QMap<quint16, quint16> ports) : m_ports(std::move(ports))
{
    if (!m_server.listen(QHostAddress::LocalHost))
        qFatal("port redirect: cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, &PortRedirect::accept);
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
}

PortRedirect::~PortRedirect()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void PortRedirect::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *upstream = new QTcpSocket(client);
        // Without this the upstream socket would go through the application proxy, that is, back
        // into this relay.
        upstream->setProxy(QNetworkProxy::NoProxy);
        // The capped read buffer stops Qt from taking more from the server, so the server waits.
        upstream->setReadBufferSize(kRelayedBytes);
        // Small writes relayed one by one would wait for delayed acknowledgements at every step.
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(upstream, &QTcpSocket::connected, upstream,
                [upstream] { upstream->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        auto buffer = std::make_shared<QByteArray>();
        auto greeted = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, client, [=, this] {
            if (upstream->state() == QAbstractSocket::ConnectedState) {
                upstream->write(client->readAll());
                return;
            }
            *buffer += client->readAll();
            if (!*greeted) {
                // The greeting's second byte counts the methods after it; the greeting is consumed
                // only once all 2 + n bytes are in.
                if (buffer->size() < 2 || buffer->size() < 2 + static_cast<unsigned char>(buffer->at(1)))
                    return;
                buffer->remove(0, 2 + static_cast<unsigned char>(buffer->at(1)));
                *greeted = true;
                client->write(QByteArray("\x05\x00", 2));
            }
            const qsizetype length = requestLength(*buffer);
            if (length == 0)
                return;
            // The port is the last two bytes of the request, big-endian; an unknown address type
            // records port 0.
            const quint16 port = length < 0 ? 0 : qFromBigEndian<quint16>(buffer->constData() + length - 2);
            buffer->remove(0, std::max<qsizetype>(length, 0));
            m_requested.append(port);
            if (length < 0 || !m_ports.contains(port)) {
                client->write(QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
                client->disconnectFromHost();
                return;
            }
            upstream->connectToHost(QHostAddress::LocalHost, m_ports.value(port));
        });
        connect(upstream, &QTcpSocket::connected, client, [=] {
            client->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
            // Bytes the client sent after its request go out once the upstream is connected.
            if (!buffer->isEmpty())
                upstream->write(*buffer);
        });
        const auto relayDown = [=] {
            // Reads only while the client's queue is under the limit, and runs again from
            // bytesWritten, so the client's pace is passed back to the server.
            while (upstream->bytesAvailable() > 0 && client->bytesToWrite() < kRelayedBytes)
                client->write(upstream->read(kRelayedBytes));
        };
        connect(upstream, &QTcpSocket::readyRead, client, relayDown);
        connect(client, &QTcpSocket::bytesWritten, client, relayDown);
        // The server's last words go before the close.
        const auto closeDown = [=] {
            if (client->isOpen() && upstream->bytesAvailable() > 0)
                client->write(upstream->readAll());
            client->disconnectFromHost();
        };
        connect(upstream, &QTcpSocket::disconnected, client, closeDown);
        connect(upstream, &QTcpSocket::errorOccurred, client, closeDown);
        // The upstream socket is a child of the client, so it is deleted along with the client.
        connect(client, &QTcpSocket::disconnected, client, [=] {
            upstream->disconnectFromHost();
            client->deleteLater();
        });
    }
}
