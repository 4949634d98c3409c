#include "platform/testing/hostilepop3peer.h"

HostilePop3Peer::HostilePop3Peer(const QString &session, double scale)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(ZEL_HOSTILE_POP3), session, QStringLiteral("--scale"), QString::number(scale)});
    while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
    }
    m_port = static_cast<quint16>(m_process.readLine().trimmed().toUInt());
}

HostilePop3Peer::~HostilePop3Peer()
{
    m_process.kill();
    m_process.waitForFinished();
}
