#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

// A server on the loopback address, listening for the whole process, that answers each connection with the
// script, all of it, and then closes its sending side; what the client says is left unread. The client's
// state machine thus meets the replies through its real socket, and its session ends as soon as it has read
// them all. A connection is held as a bare descriptor, not a socket object, so that a session leaves nothing
// behind for the event loop and every allocation of an input is freed by its end (libFuzzer then never has
// to scan for leaks).
class ScriptedServer : public QTcpServer
{
public:
    ScriptedServer() { listen(QHostAddress::LocalHost); }
    ~ScriptedServer() override { hangUp(); }

    // What the next connection is answered.
    void setScript(QByteArray script) { m_script = std::move(script); }

    // Ends the connection of the last session.
    void hangUp()
    {
        m_writable.reset();
        if (m_peer < 0)
            return;
        ::close(m_peer);
        m_peer = -1;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        hangUp();
        m_peer = static_cast<int>(descriptor);
        m_written = 0;
        ::fcntl(m_peer, F_SETFL, ::fcntl(m_peer, F_GETFL) | O_NONBLOCK);
        writeMore();
    }

private:
    // Writes what the socket takes now; the rest when it can take more (the client reads in this thread).
    void writeMore()
    {
        while (m_written < m_script.size()) {
            const ssize_t sent =
                ::send(m_peer, m_script.constData() + m_written, size_t(m_script.size() - m_written), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!m_writable) {
                    m_writable = std::make_unique<QSocketNotifier>(m_peer, QSocketNotifier::Write);
                    QObject::connect(m_writable.get(), &QSocketNotifier::activated, [this] { writeMore(); });
                }
                return;
            }
            // An error: the client has gone, and what is left is for no one.
            if (sent <= 0)
                break;
            m_written += sent;
        }
        // Not deleted here: this may run in the notifier's own signal.
        if (m_writable)
            m_writable->setEnabled(false);
        ::shutdown(m_peer, SHUT_WR);
    }

    QByteArray m_script;
    int m_peer = -1;
    qsizetype m_written = 0;
    std::unique_ptr<QSocketNotifier> m_writable;
};

// One input's session: the server, made once for the whole process, answers the next connection with the
// input. Made before the client, so that it ends after the client is gone: the connection is reset and what
// the session left posted is delivered, so that nothing of this input still waits when the next one starts.
// The server always ends its side, so a session that never ends is a fault of the client, which the
// fuzzer's time limit reports.
class ScriptedSession
{
public:
    ScriptedSession(const uint8_t *data, size_t size) : m_server(server())
    {
        m_server.setScript(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    }
    ~ScriptedSession()
    {
        m_server.hangUp();
        m_server.setScript({});
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ScriptedSession(const ScriptedSession &) = delete;
    ScriptedSession &operator=(const ScriptedSession &) = delete;

    quint16 port() const { return m_server.serverPort(); }

private:
    static ScriptedServer &server()
    {
        static ScriptedServer *const instance = new ScriptedServer;
        return *instance;
    }

    ScriptedServer &m_server;
};
