#include "engine/text_lines.h"

TextLineReader::TextLineReader(const QString &path, TextEncoding encoding) : m_file(path), m_encoding(encoding)
{
    m_file.open(QIODevice::ReadOnly);
}

std::optional<QString> TextLineReader::next()
{
    if (m_pending.isEmpty()) {
        if (!m_file.isOpen() || m_file.atEnd())
            return std::nullopt;
        // A chunk ends at LF; CRs inside it end lines of their own (CR-only files come as one chunk).
        QByteArray chunk = m_file.readLine();
        if (chunk.endsWith('\n'))
            chunk.chop(1);
        if (chunk.endsWith('\r'))
            chunk.chop(1);
        for (const QByteArray &line : chunk.split('\r'))
            m_pending.append(textcodec::decode(line, m_encoding));
    }
    return m_pending.takeFirst();
}

QStringList readHeaderLines(const QString &path, bool unfold)
{
    QStringList lines;
    if (path.isEmpty())
        return lines;
    TextLineReader reader(path, TextEncoding::Utf8OrWindows1252);
    while (const std::optional<QString> line = reader.next()) {
        if (line->isEmpty())
            break;
        const bool continuation = line->startsWith(u' ') || line->startsWith(u'\t');
        if (unfold && continuation && !lines.isEmpty())
            lines.last() += *line;
        else
            lines.append(*line);
    }
    return lines;
}

QString headerValue(const QString &line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return {};
    qsizetype start = colon + 1;
    while (start < line.size() && (line.at(start) == u' ' || line.at(start) == u'\t'))
        ++start;
    return line.mid(start);
}
