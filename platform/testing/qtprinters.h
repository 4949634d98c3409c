#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

// Readable Qt values in test failure messages. Include in every test that compares them, so that all
// translation units print them the same way.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << "bytes \"" << bytes.toStdString() << "\" (" << bytes.toHex(' ').toStdString() << ')';
}
