#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

// A server on the loopback address that answers every connection with the same bytes, all at once, and
// then closes its sending side; it reads what the client says until the client hangs up. The client's
// state machine thus meets the replies through its real socket, and the session ends as soon as the
// client has read them all.
class ScriptedServer
{
public:
    ScriptedServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *peer = m_server.nextPendingConnection()) {
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->readAll(); });
                QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
                peer->write(m_script);
                while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(1000)) {
                }
                // Half-closed: the client reads every byte before it sees the end, and what it still
                // sends is read, so that no reset throws away replies it has not read yet.
                ::shutdown(static_cast<int>(peer->socketDescriptor()), SHUT_WR);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    void setScript(QByteArray script) { m_script = std::move(script); }

private:
    QTcpServer m_server;
    QByteArray m_script;
};

// Runs the event loop until quit() is called on the returned loop or, should a client never end its
// session, a few seconds have passed.
inline void runSession(QEventLoop &loop)
{
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}
