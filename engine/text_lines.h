#pragma once

#include "platform/files.h"
#include "platform/textcodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>

// Reads a stored text file line by line, whatever its line ends (CR, LF or CR LF), without reading past the
// line asked for: the header of a large message is read without its body.
class TextLineReader
{
public:
    TextLineReader(const QString &path, TextEncoding encoding);

    // False when the file is missing or cannot be read.
    bool isOpen() const { return m_file.isOpen(); }
    // The next line without its line end; nothing at the end of the file.
    std::optional<QString> next();

private:
    // The bytes up to the next LF (without it), or up to the end of the file; nothing past the end. Valid until
    // the next call.
    std::optional<QByteArrayView> nextChunk();
    QString decoded(QByteArrayView bytes) const;

    // Stored headers and status files are small: one block holds most of them, and a header is never read past
    // its end by more than a block.
    static constexpr qsizetype kBlock = 4096;

    files::BlockReader m_file;
    TextEncoding m_encoding;
    QVarLengthArray<char, kBlock> m_buffer; // bytes read and not yet given out, from m_start
    qsizetype m_start = 0;
    bool m_atEnd = false;
    QStringList m_pending; // lines of the last chunk, split at their CRs
};

// The header lines of a stored message source (raw UTF-8 where a line is valid UTF-8, else Windows-1252), up to its first empty line. With unfold, a folded
// field is one line: its continuation lines (those that begin with a blank or a TAB) are joined to it without
// their line ends, as mail unfolds them. Empty when the file is missing.
QStringList readHeaderLines(const QString &path, bool unfold);
// The same, from a reader still at the beginning of its file (opened as Utf8OrWindows1252).
QStringList readHeaderLines(TextLineReader &reader, bool unfold);

// The value of a header line: what follows its first ":", without the blanks that begin it.
QString headerValue(const QString &line);
// The display name of an address field as the folder lists show a sender: the text before its "<", trimmed, its
// encoded words decoded and the quotes around it removed. Empty when the field names no one before an address.
QString addressDisplayName(const QString &value);
