#pragma once

#include <QProcess>
#include <QStringList>

// A server of the tests' or the benchmarks' own, started with /usr/bin/python3 and these arguments, that prints the
// port it listens on before it serves; stopped with the object. port() is 0 when it did not start.
class PythonPeer
{
public:
    explicit PythonPeer(const QStringList &args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        // A peer may prepare what it serves before it tells its port.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(300000)) {
        }
        m_port = static_cast<quint16>(m_process.readLine().trimmed().toUInt());
    }

    ~PythonPeer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }

    PythonPeer(const PythonPeer &) = delete;
    PythonPeer &operator=(const PythonPeer &) = delete;

    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};
