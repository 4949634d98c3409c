#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A peer on loopback that greets each connection, then answers each read with the next of its answers; when they
// run out it closes the connection or falls silent. An answer may stop in the middle of a line.
class AnsweringPeer : public QObject
{
public:
    AnsweringPeer(QByteArray greeting, QList<QByteArray> answers, bool closeWhenDone = false);

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_greeting;
    QList<QByteArray> m_answers;
    bool m_closeWhenDone;
};
