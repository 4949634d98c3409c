#pragma once

#include "platform/textcodec.h"

#include <QFile>
#include <QString>
#include <QStringList>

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
    QFile m_file;
    TextEncoding m_encoding;
    QStringList m_pending; // lines of the last chunk read, split at their CRs
};
