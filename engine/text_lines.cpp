#include "engine/text_lines.h"

namespace {

// Stored headers and status files are small: one block holds most of them, and a header is never read past
// its end by more than a block.
constexpr qsizetype kBlock = 4096;

} // namespace

TextLineReader::TextLineReader(const QString &path, TextEncoding encoding) : m_file(path), m_encoding(encoding) {}

std::optional<QByteArray> TextLineReader::nextChunk()
{
    qsizetype searched = m_start;
    for (;;) {
        if (const qsizetype lf = m_buffer.indexOf('\n', searched); lf >= 0) {
            QByteArray chunk = m_buffer.mid(m_start, lf - m_start);
            m_start = lf + 1;
            return chunk;
        }
        if (m_atEnd) {
            if (m_start >= m_buffer.size())
                return std::nullopt;
            QByteArray chunk = m_buffer.mid(m_start);
            m_start = m_buffer.size();
            return chunk;
        }
        m_buffer.remove(0, m_start);
        m_start = 0;
        searched = m_buffer.size();
        m_atEnd = m_file.appendTo(m_buffer, kBlock) == 0;
    }
}

std::optional<QString> TextLineReader::next()
{
    if (m_pending.isEmpty()) {
        // A chunk ends at LF; CRs inside it end lines of their own (CR-only files come as one chunk).
        std::optional<QByteArray> chunk = nextChunk();
        if (!chunk)
            return std::nullopt;
        if (chunk->endsWith('\r'))
            chunk->chop(1);
        qsizetype start = 0;
        for (qsizetype cr; (cr = chunk->indexOf('\r', start)) >= 0; start = cr + 1)
            m_pending.append(textcodec::decode(QByteArray::fromRawData(chunk->constData() + start, cr - start),
                                               m_encoding));
        m_pending.append(textcodec::decode(QByteArray::fromRawData(chunk->constData() + start, chunk->size() - start),
                                           m_encoding));
    }
    return m_pending.takeFirst();
}

QStringList readHeaderLines(const QString &path, bool unfold)
{
    if (path.isEmpty())
        return {};
    TextLineReader reader(path, TextEncoding::Utf8OrWindows1252);
    return readHeaderLines(reader, unfold);
}

QStringList readHeaderLines(TextLineReader &reader, bool unfold)
{
    QStringList lines;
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
