#include "platform/smtpreply.h"

SmtpReplyState takeSmtpReply(ReceivedLines &received, QStringList &lines, SmtpReply &reply)
{
    QByteArray line;
    while (received.takeLine(line)) {
        if (line.size() > kMaxSmtpReplyLineBytes)
            return SmtpReplyState::LineTooLong;
        lines.append(QString::fromUtf8(line));
        if (lines.size() > kMaxSmtpReplyLines)
            return SmtpReplyState::ReplyTooLong;
        // "250-..." goes on, "250 ..." (or a bare code) ends the reply.
        if (line.size() > 3 && line.at(3) == '-')
            continue;
        bool numeric = false;
        const int code = line.left(3).toInt(&numeric);
        reply = {numeric ? code : 0, lines.join(u'\n')};
        return SmtpReplyState::Complete;
    }
    // What is left is the start of a line; the carriage return of its line end may be in it already.
    return received.size() > kMaxSmtpReplyLineBytes + 1 ? SmtpReplyState::LineTooLong : SmtpReplyState::Incomplete;
}
