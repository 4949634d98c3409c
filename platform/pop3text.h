#pragma once

#include <QByteArray>

// Moves the complete lines of a multi-line POP3 reply (RFC 1939, 3) at the front of the received bytes into
// text, without the byte-stuffing of lines that begin with "."; true once the terminating line has come, which is
// taken off the received bytes too. The text grows as the bytes come, so that a large reply is held only once.
bool takeMultiLineText(QByteArray &received, QByteArray &text);
