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
