/*
 * Each read first asks has(), which stays false after any failure, so later fields come back
 * empty; a field begun but not finished also sets m_cut for readWhole. Writes append the same
 * layout, with integers big-endian.
 */
#include "engine/prefs_stream.h"

#include <QtEndian>

namespace PrefsFile {

QByteArray FieldReader::text()
{
    if (!has(1))
        return fail();
    const auto length = static_cast<quint8>(m_bytes[m_pos]);
    ++m_pos;
    return take(length);
}

bool FieldReader::boolean()
{
    if (!has(1)) {
        fail();
        return false;
    }
    return m_bytes[m_pos++] != 0;
}

qint32 FieldReader::int32()
{
    if (!has(4)) {
        // One to three bytes left means a field begun and not finished, not an end between fields.
        if (has(1))
            cut();
        fail();
        return 0;
    }
    const qint32 value = qFromBigEndian<qint32>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return value;
}

QByteArray FieldReader::bytes()
{
    const qint32 length = int32();
    if (m_failed)
        return {};
    // A negative length is damage, not an end between fields.
    if (length < 0)
        return cut();
    return take(length);
}

QByteArray FieldReader::take(qsizetype n)
{
    if (!has(n))
        return cut();
    QByteArray out = m_bytes.mid(m_pos, n);
    m_pos += n;
    return out;
}

QByteArray FieldReader::fail()
{
    m_failed = true;
    return {};
}

QByteArray FieldReader::cut()
{
    // A read that has already failed does not count as a cut field.
    if (!m_failed)
        m_cut = true;
    return fail();
}

// Single-byte encodings never get here with more than the limit (their texts are fitted by character first).
void FieldWriter::text(const QByteArray &bytes)
{
    qsizetype length = bytes.size();
    if (length > kMaxTextBytes) {
        length = kMaxTextBytes;
        // Steps back while the byte at the cut is a continuation byte (10xxxxxx): a three-byte
        // character at offsets 254 to 256 leaves length 254, ending before its lead byte.
        while (length > 0 && (static_cast<quint8>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    m_out.append(static_cast<char>(length));
    m_out.append(bytes.constData(), length);
}

void FieldWriter::int32(qint32 value)
{
    char buf[4];
    qToBigEndian(value, buf);
    m_out.append(buf, 4);
}

void FieldWriter::bytes(const QByteArray &bytes)
{
    int32(static_cast<qint32>(bytes.size()));
    m_out.append(bytes);
}

} // namespace PrefsFile
