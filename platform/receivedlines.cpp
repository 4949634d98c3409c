#include "platform/receivedlines.h"

#include <QIODevice>

#include <algorithm>
#include <utility>

qsizetype ReceivedLines::lineEnd()
{
    const qsizetype end = m_bytes.indexOf('\n', m_searched);
    m_searched = end < 0 ? m_bytes.size() : end;
    return end;
}

void ReceivedLines::readFrom(QIODevice &device, qint64 most)
{
    const qsizetype held = m_bytes.size();
    m_bytes.resize(held + most);
    const qint64 read = device.read(m_bytes.data() + held, most);
    m_bytes.resize(held + std::max<qint64>(read, 0));
}

void ReceivedLines::drop(qsizetype count)
{
    m_bytes.remove(0, count);
    m_searched = std::max<qsizetype>(m_searched - count, 0);
}

bool ReceivedLines::takeLine(QByteArray &line)
{
    const qsizetype end = lineEnd();
    if (end < 0)
        return false;
    line = m_bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    drop(end + 1);
    return true;
}

template <typename Take>
ReceivedLines::MultiLine ReceivedLines::walkMultiLine(Take take)
{
    const qsizetype size = m_bytes.size();
    qsizetype pos = 0;
    MultiLine end = MultiLine::Incomplete;
    while (pos < size) {
        qsizetype start = pos;
        if (!m_inLine) {
            // A point at the start of a line is the end of the reply or a stuffed point: what follows it tells.
            if (m_bytes.at(pos) == '.') {
                const qsizetype held = size - pos;
                const bool cr = held >= 2 && m_bytes.at(pos + 1) == '\r';
                if (held < 2 || (cr && held < 3))
                    break;
                const qsizetype endLine = m_bytes.at(pos + 1) == '\n' ? 2 : cr && m_bytes.at(pos + 2) == '\n' ? 3 : 0;
                if (endLine > 0) {
                    pos += endLine;
                    end = MultiLine::Complete;
                    break;
                }
                ++start; // a stuffed point
            }
        }
        // The rest of the line, or as much of it as has come: a long line is taken in as it arrives.
        const qsizetype newline = m_bytes.indexOf('\n', start);
        const qsizetype next = newline < 0 ? size : newline + 1;
        if (!take(m_bytes.constData() + start, next - start)) {
            end = MultiLine::Full;
            break;
        }
        pos = next;
        m_inLine = newline < 0;
    }
    drop(pos);
    return end;
}

ReceivedLines::MultiLine ReceivedLines::takeMultiLineText(QByteArray &text, qsizetype most)
{
    return walkMultiLine([&](const char *piece, qsizetype length) {
        if (length > most - text.size())
            return false;
        text.append(piece, length);
        return true;
    });
}

bool ReceivedLines::skipMultiLineText(qsizetype &count)
{
    return walkMultiLine([&](const char *, qsizetype length) {
        count += length;
        return true;
    }) == MultiLine::Complete;
}

bool ReceivedLines::takeMultiLineLines(qsizetype most, qsizetype &passedOver,
                                       const std::function<void(QByteArrayView)> &each)
{
    return walkMultiLine([&](const char *piece, qsizetype length) {
        const bool complete = length > 0 && piece[length - 1] == '\n';
        if (complete && m_lineStart.isEmpty() && !m_lineTooLong) {
            // The whole line came in one read: handed over where it lies.
            QByteArrayView line(piece, length - 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.size() <= most)
                each(line);
            else
                passedOver += length;
            return true;
        }
        // A line end counts for nothing against the bound.
        if (!m_lineTooLong && m_lineStart.size() + length <= most + 2) {
            m_lineStart.append(piece, length);
        } else {
            // Passed over as it comes: what was held of it is let go.
            passedOver += (m_lineTooLong ? 0 : m_lineStart.size()) + length;
            m_lineTooLong = true;
            m_lineStart.clear();
        }
        if (complete) {
            if (!m_lineTooLong) {
                m_lineStart.chop(m_lineStart.endsWith("\r\n") ? 2 : 1);
                if (m_lineStart.size() <= most)
                    each(m_lineStart);
                else
                    passedOver += m_lineStart.size();
            }
            m_lineStart.clear();
            m_lineTooLong = false;
        }
        return true;
    }) == MultiLine::Complete;
}
