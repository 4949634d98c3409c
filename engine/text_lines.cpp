/*
 * Reads a stored text file as lines by filling a buffer one block at a time and handing out the
 * bytes up to each LF, so reading stops soon after the line asked for. next() splits each such
 * chunk at its CRs, returns the first piece and queues the rest in m_pending, so CR, LF and CR LF
 * all end lines. readHeaderLines pulls lines until the first empty one, optionally joining
 * continuation lines. headerValue and addressDisplayName then pick apart a single header line.
 */
#include "engine/text_lines.h"

#include "platform/texthelpers.h"

TextLineReader::TextLineReader(const QString &path, TextEncoding encoding) : m_file(path), m_encoding(encoding) {}

std::optional<QByteArrayView> TextLineReader::nextChunk()
{
    // The LF search starts at m_start; after each read it starts at the old buffer end, so bytes
    // already searched are not scanned again.
    qsizetype searched = m_start;
    for (;;) {
        const QByteArrayView buffered(m_buffer.constData(), m_buffer.size());
        if (const qsizetype lf = buffered.indexOf('\n', searched); lf >= 0) {
            const QByteArrayView chunk = buffered.sliced(m_start, lf - m_start);
            m_start = lf + 1;
            return chunk;
        }
        if (m_atEnd) {
            // At end of file with nothing left the reader is done, so a file ending in LF yields
            // no extra empty line.
            if (m_start >= buffered.size())
                return std::nullopt;
            const QByteArrayView chunk = buffered.sliced(m_start);
            m_start = buffered.size();
            return chunk;
        }
        // Drops the bytes already handed out before reading more, so the buffer holds only the
        // unfinished line.
        m_buffer.remove(0, m_start);
        m_start = 0;
        searched = m_buffer.size();
        // The block's own room first: only a line longer than a block takes memory from the heap.
        const qsizetype size = m_buffer.size();
        // For example, 100 pending bytes get room for 3996 more, filling one 4096-byte block; 5000
        // pending bytes get a further 4096, growing the buffer to 9096.
        const qsizetype room = size < kBlock ? kBlock - size : kBlock;
        m_buffer.resize(size + room);
        const qsizetype count = m_file.read(m_buffer.data() + size, room);
        // Shrinks back to what was really read; a read of 0 bytes marks the end.
        m_buffer.resize(size + count);
        m_atEnd = count == 0;
    }
}

QString TextLineReader::decoded(QByteArrayView bytes) const
{
    return textcodec::decode(QByteArray::fromRawData(bytes.data(), bytes.size()), m_encoding);
}

std::optional<QString> TextLineReader::next()
{
    // Lines queued from an earlier chunk are returned first, in file order.
    if (!m_pending.isEmpty())
        return m_pending.takeFirst();
    // A chunk ends at LF; CRs inside it end lines of their own (CR-only files come as one chunk).
    std::optional<QByteArrayView> chunk = nextChunk();
    if (!chunk)
        return std::nullopt;
    // A CR just before the LF belongs to a CR LF ending: "a\rb\r" becomes "a\rb", which returns
    // "a" and queues "b".
    if (chunk->endsWith('\r'))
        chunk->chop(1);
    const qsizetype cr = chunk->indexOf('\r');
    if (cr < 0)
        return decoded(*chunk);
    const QString first = decoded(chunk->first(cr));
    QByteArrayView rest = chunk->sliced(cr + 1);
    for (qsizetype next; (next = rest.indexOf('\r')) >= 0; rest = rest.sliced(next + 1))
        m_pending.append(decoded(rest.first(next)));
    m_pending.append(decoded(rest));
    return first;
}

QStringList readHeaderLines(const QString &path, bool unfold)
{
    // An empty path gives no lines without opening anything.
    if (path.isEmpty())
        return {};
    TextLineReader reader(path, TextEncoding::Utf8OrWindows1252);
    return readHeaderLines(reader, unfold);
}

QStringList readHeaderLines(TextLineReader &reader, bool unfold)
{
    QStringList lines;
    while (const std::optional<QString> line = reader.next()) {
        // The empty line ends the header, so the body is never read.
        if (line->isEmpty())
            break;
        const bool continuation = line->startsWith(u' ') || line->startsWith(u'\t');
        // A continuation line with no line before it is kept as its own line.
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
    // For example, "Subject:  hi" gives "hi", with both blanks after the colon skipped.
    while (start < line.size() && (line.at(start) == u' ' || line.at(start) == u'\t'))
        ++start;
    return line.mid(start);
}

QString addressDisplayName(const QString &value)
{
    // With no "<", indexOf gives -1 and left(-1) keeps the whole value.
    QString display = TextHelpers::Decodesubject(value.left(value.indexOf(u'<')).trimmed());
    // Quotes are removed only when they enclose the name; a lone quote character is left as it is.
    if (display.size() >= 2 && display.startsWith(u'"') && display.endsWith(u'"'))
        display = display.mid(1, display.size() - 2).trimmed();
    return display;
}
