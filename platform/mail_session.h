#pragma once

#include <QObject>

namespace mailsession {
Q_NAMESPACE

// Why a POP3 or SMTP session ended before its work was done, or why one of its commands failed: one vocabulary
// for both sockets and their callers. Each socket reports what it can tell apart.
enum class Failure {
    NoConnection,     // the server could not be reached
    ConnectionLost,   // the connection broke off
    TimedOut,         // the server stopped answering
    Refused,          // the server refused the session (its greeting, HELO)
    // The session could not be encrypted: the server refused to start TLS, the handshake failed, or the server's
    // certificate did not verify (the socket's certificate check tells which).
    Tls,
    Authentication,   // the server refused the account
    HostNotFound,     // the server's name is unknown
    ConnectionFailed, // the connection failed in another way
    NotAMailServer,   // the peer's greeting is not one of the protocol
    NegativeReply,    // the server refused a command; the session goes on
    ProtocolError,    // a reply that does not follow the protocol, or an account that cannot be sent as asked
    LineTooLong,      // a reply line that never ends
    ReplyTooLong,     // a multi-line reply far beyond any real one
    MessageWithoutEnd, // a message far beyond any real one and beyond all that its stated size allows
};
Q_ENUM_NS(Failure)

} // namespace mailsession
