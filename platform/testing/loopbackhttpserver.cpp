/*
 * Serves canned HTTP responses on loopback. Each accepted socket buffers its bytes until the
 * header ends, then records the request target and writes the next queued answer: at once, byte by
 * byte on timers, or not at all. Sockets are children of the server and delete themselves on
 * disconnect.
 */
#include "platform/testing/loopbackhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

QUrl LoopbackHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void LoopbackHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket *socket)
{
    // The bytes so far live in a dynamic property of the socket, because a request can arrive over
    // several reads.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    // From "GET /a?b HTTP/1.1" the target is "/a?b"; a line without a space records an empty
    // target.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    m_targets.append(requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString());
    // With one answer left it is kept rather than taken, so the last one repeats; an empty queue
    // gives a default 200 with no body.
    const Answer answer = m_answers.size() > 1 ? m_answers.takeFirst() : m_answers.value(0);
    if (answer.silent)
        return;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n"
                          + "Content-Type: text/html; charset=UTF-8\r\n"
                          + "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n"
                          + "Connection: close\r\n\r\n";
    if (answer.trickleMs > 0) {
        socket->write(response);
        trickle(socket, answer.body, answer.trickleMs);
        return;
    }
    socket->write(response + answer.body);
    socket->disconnectFromHost();
}

void LoopbackHttpServer::trickle(QTcpSocket *socket, QByteArray rest, int intervalMs)
{
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    // The guard ends the chain quietly once the socket has been deleted.
    QTimer::singleShot(intervalMs, this, [this, guard = QPointer<QTcpSocket>(socket), rest, intervalMs] {
        if (!guard)
            return;
        guard->write(rest.left(1));
        trickle(guard, rest.mid(1), intervalMs);
    });
}
