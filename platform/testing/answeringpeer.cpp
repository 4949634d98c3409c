#include "platform/testing/answeringpeer.h"

#include <QTcpSocket>

AnsweringPeer::AnsweringPeer(QByteArray greeting, QList<QByteArray> answers, bool closeWhenDone)
    : m_greeting(std::move(greeting)), m_answers(std::move(answers)), m_closeWhenDone(closeWhenDone)
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket *connection = m_server.nextPendingConnection();
        connection->write(m_greeting);
        connect(connection, &QTcpSocket::readyRead, connection, [this, connection] {
            connection->readAll();
            if (!m_answers.isEmpty())
                connection->write(m_answers.takeFirst());
            else if (m_closeWhenDone)
                connection->disconnectFromHost();
        });
    });
}
