#pragma once

#include <QByteArray>
#include <QtGlobal>

// The binary stream layer of the preferences file, shared with the export counter file so that both keep their
// 32-bit integers in one byte order (big-endian). Text is a length byte and at most kMaxTextBytes bytes,
// Boolean one byte, Int32 four bytes, Bytes a 32-bit length and the bytes.
namespace PrefsFile {

inline constexpr int kMaxTextBytes = 255;

// Reads the fields in order; once a field cannot be read whole, it and every later one give their empty value.
class FieldReader
{
public:
    explicit FieldReader(const QByteArray &bytes) : m_bytes(bytes) {}

    QByteArray text();
    bool boolean();
    qint32 int32();
    QByteArray bytes();

    // Every byte was read, and the bytes ended between two fields, if before the last: no writer leaves nothing
    // at all, a field cut short, a negative length or bytes after the last field, as damage does.
    bool readWhole() const { return !m_bytes.isEmpty() && !m_cut && m_pos == m_bytes.size(); }

private:
    bool has(qsizetype n) const { return !m_failed && m_bytes.size() - m_pos >= n; }
    QByteArray take(qsizetype n);
    QByteArray fail();
    // A field begun and not finished.
    QByteArray cut();

    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
    bool m_cut = false;
};

class FieldWriter
{
public:
    // Texts longer than kMaxTextBytes are cut before a UTF-8 continuation byte, so no character is split.
    void text(const QByteArray &bytes);
    void boolean(bool value) { m_out.append(value ? '\1' : '\0'); }
    void int32(qint32 value);
    void bytes(const QByteArray &bytes);
    QByteArray result() const { return m_out; }

private:
    QByteArray m_out;
};

} // namespace PrefsFile
