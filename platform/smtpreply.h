#pragma once

#include "platform/receivedlines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A complete SMTP reply (RFC 5321, 4.2): the code of its last line (0 when that line begins with no
// number) and its lines joined by LF.
struct SmtpReply
{
    int code = 0;
    QString text;
};

// Every reply is bounded: a reply line is at most 512 bytes (RFC 5321, 4.5.3.1.5) and a reply a few dozen lines;
// far beyond that the peer is not answering as a mail server does.
constexpr qsizetype kMaxSmtpReplyLineBytes = 64 << 10;
constexpr qsizetype kMaxSmtpReplyLines = 1000;

// Where the taking of a reply stands.
enum class SmtpReplyState {
    Incomplete,   // its last line has not come yet
    Complete,     // the reply is in hand
    LineTooLong,  // a line, complete or not, beyond kMaxSmtpReplyLineBytes (its line end not counted)
    ReplyTooLong, // more lines than kMaxSmtpReplyLines
};

// Takes the lines of the next reply off the front of the received bytes into lines, where the lines of a multi-line
// reply ("250-...") wait until its last line comes; once it has come, reply holds it. lines is left as it is, so that
// the caller reads the reply's lines (and clears them when it sends a command). The bounds hold line by line,
// however the bytes were cut into reads.
SmtpReplyState takeSmtpReply(ReceivedLines &received, QStringList &lines, SmtpReply &reply);
