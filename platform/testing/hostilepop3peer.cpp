/*
 * Starts the hostile POP3 script with a session and count scale.
 */
#include "platform/testing/hostilepop3peer.h"

HostilePop3Peer::HostilePop3Peer(const QString &session, const QString &scale)
    : PythonPeer({QStringLiteral(ZEL_HOSTILE_POP3), session, QStringLiteral("--scale"), scale})
{
}
