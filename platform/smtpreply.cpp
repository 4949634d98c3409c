#include "platform/smtpreply.h"

std::optional<SmtpReply> takeSmtpReply(QByteArray &received, QStringList &lines)
{
    for (;;) {
        const qsizetype newline = received.indexOf('\n');
        if (newline < 0)
            return std::nullopt;
        QByteArray line = received.left(newline);
        received.remove(0, newline + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromUtf8(line));
        // "250-..." goes on, "250 ..." (or a bare code) ends the reply.
        if (line.size() > 3 && line.at(3) == '-')
            continue;
        bool numeric = false;
        const int code = line.left(3).toInt(&numeric);
        return SmtpReply{numeric ? code : 0, lines.join(u'\n')};
    }
}
