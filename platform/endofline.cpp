/*
 * Finds line ends of any kind in a QString and cuts a text at them. split finds the start of each
 * line end with next and steps over it with lengthAt, so CR LF counts as a single end: "a\r\nb\rc"
 * gives "a", "b" and "c".
 */
#include "platform/endofline.h"

namespace endofline {

qsizetype lengthAt(const QString &text, qsizetype pos)
{
    if (pos < 0 || pos >= text.size())
        return 0;
    if (text.at(pos) == u'\r')
        return pos + 1 < text.size() && text.at(pos + 1) == u'\n' ? 2 : 1;
    return text.at(pos) == u'\n' ? 1 : 0;
}

qsizetype next(const QString &text, qsizetype from)
{
    for (qsizetype pos = std::max<qsizetype>(from, 0); pos < text.size(); ++pos)
        if (text.at(pos) == u'\r' || text.at(pos) == u'\n')
            return pos;
    return -1;
}

QStringList split(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype end = next(text, 0); end >= 0; end = next(text, start)) {
        lines.append(text.mid(start, end - start));
        start = end + lengthAt(text, end);
    }
    lines.append(text.mid(start));
    return lines;
}

} // namespace endofline
