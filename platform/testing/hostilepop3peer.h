#pragma once

#include <QProcess>
#include <QString>

// The hostile POP3 server of hostile_pop3.py, in a process of its own so that what it sends is held on neither side
// of the test: one session, served to every connection until the object goes. port() is 0 when it did not start.
class HostilePop3Peer
{
public:
    explicit HostilePop3Peer(const QString &session, double scale = 1.0);
    ~HostilePop3Peer();

    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};
