/*
 * Scans the received bytes one complete line at a time, unstuffing a leading point and appending
 * each line, line end included, to text until the terminating line; a partial last line stays in
 * received for the next call.
 */
#include "platform/pop3text.h"

bool takeMultiLineText(QByteArray &received, QByteArray &text)
{
    qsizetype pos = 0;
    bool complete = false;
    for (;;) {
        const qsizetype newline = received.indexOf('\n', pos);
        if (newline < 0)
            break;
        const qsizetype end = newline + 1;
        if (received.at(pos) == '.') {
            const qsizetype length = end - pos;
            // A lone point line is 2 bytes (".\n") or 3 (".\r\n"); any other line starting with a
            // point is stuffed.
            if (length == 2 || (length == 3 && received.at(pos + 1) == '\r')) {
                pos = end;
                complete = true;
                break;
            }
            ++pos; // a stuffed point
        }
        text.append(received.constData() + pos, end - pos);
        pos = end;
    }
    received.remove(0, pos);
    return complete;
}
