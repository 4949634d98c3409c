#pragma once

#include "platform/receivedlines.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A complete SMTP reply (RFC 5321, 4.2): the code of its last line (0 when that line begins with no
// number) and what is kept of its text (SmtpReplyLines).
struct SmtpReply
{
    int code = 0;
    QString text;
};

// Every reply is bounded: a reply line is at most 512 bytes (RFC 5321, 4.5.3.1.5) and a reply a few dozen lines;
// far beyond that the peer is not answering as a mail server does.
constexpr qsizetype kMaxSmtpReplyLineBytes = 64 << 10;
constexpr qsizetype kMaxSmtpReplyLines = 1000;

// The lines of a reply as they come: every line is counted, but of the text only what a person reads is kept (its
// first kShownLines lines, each as servertext::readable() shows it, then "…" on a line of its own when more came), so
// that a reply at the bounds (64 MB) costs no more to keep and show than a short one.
class SmtpReplyLines
{
public:
    static constexpr int kShownLines = 5;

    void add(const QByteArray &line);
    void clear() { *this = {}; }
    qsizetype count() const { return m_count; }
    // The kept text, lines joined by LF.
    const QString &text() const { return m_text; }

private:
    qsizetype m_count = 0;
    QString m_text;
};

// Where the taking of a reply stands.
enum class SmtpReplyState {
    Incomplete,   // its last line has not come yet
    Complete,     // the reply is in hand
    LineTooLong,  // a line, complete or not, beyond kMaxSmtpReplyLineBytes (its line end not counted)
    ReplyTooLong, // more lines than kMaxSmtpReplyLines
};

// Takes the lines of the next reply off the front of the received bytes into lines, where the lines of a multi-line
// reply ("250-...") wait until its last line comes; once it has come, reply holds it. lines is left as it is (the
// caller clears it when it sends a command). Each line within the bounds goes to eachLine, whole, as it is taken, for
// what the caller reads in it (the extensions of an EHLO reply). The bounds hold line by line, however the bytes were
// cut into reads.
SmtpReplyState takeSmtpReply(ReceivedLines &received, SmtpReplyLines &lines, SmtpReply &reply,
                             const std::function<void(const QByteArray &line)> &eachLine = {});
