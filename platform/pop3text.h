#pragma once

#include <QByteArray>

#include <optional>

// The text of a multi-line POP3 reply (RFC 1939, 3) at the front of the received bytes, once its terminating
// line has come: taken off them with that line, and without the byte-stuffing of lines that begin with ".".
// scanFrom is where the search for the terminating line resumes when more bytes come; 0 for a new reply.
std::optional<QByteArray> takeMultiLineText(QByteArray &received, qsizetype &scanFrom);
