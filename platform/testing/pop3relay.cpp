#include "platform/testing/pop3relay.h"

#include <QNetworkProxy>
#include <QTcpSocket>

namespace {

// What the never-ending reply keeps queued for the client at most: it is written as the client reads.
constexpr qint64 kFloodQueued = 1 << 20;

} // namespace

// One client's connection and the relay's own to the server.
struct Pop3Relay::Link
{
    QTcpSocket *client;
    QTcpSocket *server;
    int session;
    QByteArray fromClient;
    QByteArray fromServer;
    bool faulty = false; // the client gets nothing more from the server
};

Pop3Relay::Pop3Relay(quint16 serverPort) : m_serverPort(serverPort)
{
    // Tests may send the program's own connections through a proxy; the relay's go straight.
    m_listener.setProxy(QNetworkProxy::NoProxy);
    if (!m_listener.listen(QHostAddress::LocalHost))
        qFatal("POP3 relay: cannot listen");
    connect(&m_listener, &QTcpServer::newConnection, this, &Pop3Relay::accept);
}

void Pop3Relay::withhold(const QByteArray &command)
{
    m_faultyCommand = command;
    m_fault = Fault::Withhold;
}

void Pop3Relay::cutLine()
{
    if (m_faultyClient)
        m_faultyClient->disconnectFromHost();
}

void Pop3Relay::flood(const QByteArray &command, const QByteArray &head, const QByteArray &chunk)
{
    m_faultyCommand = command;
    m_fault = Fault::Flood;
    m_head = head;
    m_chunk = chunk;
}

void Pop3Relay::cut(const QByteArray &command)
{
    m_faultyCommand = command;
    m_fault = Fault::Cut;
}

void Pop3Relay::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        auto link = std::make_shared<Link>(Link{client, new QTcpSocket(client), int(m_sessions.size()), {}, {}});
        m_sessions.append(QStringList());
        link->server->setProxy(QNetworkProxy::NoProxy);
        connect(client, &QTcpSocket::readyRead, client, [this, link] { fromClient(*link); });
        connect(link->server, &QTcpSocket::readyRead, client, [this, link] { fromServer(*link); });
        connect(client, &QTcpSocket::bytesWritten, client, [this, link] {
            if (link->faulty && m_fault == Fault::Flood)
                floodMore(*link->client);
        });
        // Without QUIT passed on, the server carries out none of the session's deletions.
        connect(client, &QTcpSocket::disconnected, link->server, &QTcpSocket::disconnectFromHost);
        connect(link->server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        link->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}

void Pop3Relay::fromClient(Link &link)
{
    link.fromClient += link.client->readAll();
    for (qsizetype end; (end = link.fromClient.indexOf('\n')) >= 0;) {
        const QByteArray line = link.fromClient.left(end + 1);
        link.fromClient.remove(0, end + 1);
        m_sessions[link.session] << QString::fromLatin1(line.trimmed());
        if (link.faulty)
            continue;
        if (link.session == 0 && !m_faultyCommand.isEmpty() && line.startsWith(m_faultyCommand)) {
            link.faulty = true;
            m_faultReached = true;
            m_faultyClient = link.client;
            if (m_fault == Fault::Cut) {
                link.server->abort();
                link.client->abort();
                return;
            }
            if (m_fault == Fault::Flood) {
                link.client->write(m_head);
                floodMore(*link.client);
            }
            continue;
        }
        link.server->write(line);
    }
}

void Pop3Relay::fromServer(Link &link)
{
    link.fromServer += link.server->readAll();
    // Whole lines only, so that a capability is seen whole.
    const qsizetype end = link.fromServer.lastIndexOf('\n');
    if (end < 0)
        return;
    QByteArray lines = link.fromServer.left(end + 1);
    link.fromServer.remove(0, end + 1);
    if (m_hidePipelining)
        lines.replace("\r\nPIPELINING\r\n", "\r\n");
    link.client->write(lines);
}

void Pop3Relay::floodMore(QTcpSocket &client)
{
    while (client.state() == QAbstractSocket::ConnectedState && client.bytesToWrite() < kFloodQueued) {
        client.write(m_chunk);
        m_flooded += m_chunk.size();
    }
}
