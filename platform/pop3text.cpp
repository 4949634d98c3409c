#include "platform/pop3text.h"

#include <algorithm>

namespace {

// Removes the byte-stuffing of a multi-line reply: a line that starts with "." lost its first point.
QByteArray unstuffed(QByteArray text)
{
    if (!text.startsWith('.') && !text.contains("\n."))
        return text;
    QByteArray result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        end = end < 0 ? text.size() : end + 1;
        const qsizetype from = text.at(pos) == '.' ? pos + 1 : pos;
        result.append(text.constData() + from, end - from);
        pos = end;
    }
    return result;
}

} // namespace

std::optional<QByteArray> takeMultiLineText(QByteArray &received, qsizetype &scanFrom)
{
    qsizetype end = -1;
    if (received.startsWith(".\r\n")) {
        end = 0;
    } else {
        const qsizetype at = received.indexOf("\r\n.\r\n", scanFrom);
        if (at >= 0)
            end = at + 2;
    }
    if (end < 0) {
        scanFrom = std::max<qsizetype>(0, received.size() - 4);
        return std::nullopt;
    }
    QByteArray text = received.left(end);
    received.remove(0, end + 3);
    scanFrom = 0;
    return unstuffed(std::move(text));
}
