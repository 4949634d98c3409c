#pragma once

#include "platform/testing/pythonpeer.h"

// The hostile POP3 server of hostile_pop3.py, in a process of its own so that what it sends is held on neither side
// of the test: one session, served to every connection, its counts scaled, until the object goes.
class HostilePop3Peer : public PythonPeer
{
public:
    explicit HostilePop3Peer(const QString &session, const QString &scale = QStringLiteral("1"));
};
