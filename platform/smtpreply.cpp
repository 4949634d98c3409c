#include "platform/smtpreply.h"

#include "platform/server_text.h"

void SmtpReplyLines::add(const QByteArray &line)
{
    ++m_count;
    if (m_count > kShownLines + 1)
        return;
    if (m_count > 1)
        m_text += u'\n';
    m_text += m_count > kShownLines ? QString::fromUtf8("…") : servertext::readable(QString::fromUtf8(line));
}

SmtpReplyState takeSmtpReply(ReceivedLines &received, SmtpReplyLines &lines, SmtpReply &reply,
                             const std::function<void(const QByteArray &line)> &eachLine)
{
    QByteArray line;
    while (received.takeLine(line)) {
        if (line.size() > kMaxSmtpReplyLineBytes)
            return SmtpReplyState::LineTooLong;
        lines.add(line);
        if (lines.count() > kMaxSmtpReplyLines)
            return SmtpReplyState::ReplyTooLong;
        if (eachLine)
            eachLine(line);
        // "250-..." goes on, "250 ..." (or a bare code) ends the reply.
        if (line.size() > 3 && line.at(3) == '-')
            continue;
        bool numeric = false;
        const int code = line.left(3).toInt(&numeric);
        reply = {numeric ? code : 0, lines.text()};
        return SmtpReplyState::Complete;
    }
    // What is left is the start of a line; the carriage return of its line end may be in it already.
    return received.size() > kMaxSmtpReplyLineBytes + 1 ? SmtpReplyState::LineTooLong : SmtpReplyState::Incomplete;
}
