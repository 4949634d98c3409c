#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>

#include <memory>

class QTcpSocket;

// Stands on loopback between a POP3 client and a real server and passes every byte on, except that in its first
// session it can misbehave on one command as a faulty or hostile server does: keep it unanswered with the line
// open, answer it with a reply that never ends, or cut the line at it. It records the commands of each session.
class Pop3Relay : public QObject
{
public:
    explicit Pop3Relay(quint16 serverPort);

    quint16 port() const { return m_listener.serverPort(); }

    // In the first session, the command that begins with `command` is not passed on and gets no reply; the line
    // stays open until the client closes it, or until cutLine().
    void withhold(const QByteArray &command);
    // Closes the client's line of the session that met the faulty command, as a server that gives up does.
    void cutLine();
    // In the first session, the command that begins with `command` is not passed on: the client gets `head`, then
    // `chunk` over and over for as long as it reads.
    void flood(const QByteArray &command, const QByteArray &head, const QByteArray &chunk);
    // In the first session, the command that begins with `command` is not passed on: the line is cut, to the client
    // and to the server, as a dropped connection is.
    void cut(const QByteArray &command);
    // The server's capabilities as a server without PIPELINING gives them: the client then waits for each reply.
    void hidePipelining() { m_hidePipelining = true; }

    // The commands of each session, in order, the faulty one included.
    const QList<QStringList> &sessions() const { return m_sessions; }
    // The faulty command has come.
    bool faultReached() const { return m_faultReached; }
    // What the client was given of the never-ending reply.
    qint64 flooded() const { return m_flooded; }

private:
    struct Link;

    void accept();
    void fromClient(Link &link);
    void fromServer(Link &link);
    void floodMore(QTcpSocket &client);

    QTcpServer m_listener;
    quint16 m_serverPort;
    QByteArray m_faultyCommand;
    enum class Fault { Withhold, Flood, Cut } m_fault = Fault::Withhold;
    QByteArray m_head;
    QByteArray m_chunk;
    bool m_hidePipelining = false;
    bool m_faultReached = false;
    QPointer<QTcpSocket> m_faultyClient;
    qint64 m_flooded = 0;
    QList<QStringList> m_sessions;
};
