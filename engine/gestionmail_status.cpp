// The read status of a message: its "statut.dat" and the read mark of an open folder window.
#include "engine/gestionmail.h"

#include "engine/text_lines.h"
#include "engine/userfolder.h"
#include "platform/endofline.h"
#include "platform/files.h"

#include <QDir>
#include <QRegularExpression>

namespace {

QString statusFile(const QString &dir)
{
    return QDir(dir).filePath(QString::fromLatin1(messagefiles::kStatus));
}

// The number a text begins with, as the framework reads numbers ("1", " 1", "1.0"); 0 when there is none
// or when it does not fit.
int numberOf(const QString &text)
{
    static const QRegularExpression leadingInteger(QStringLiteral("^[+-]?[0-9]+"));
    const QRegularExpressionMatch match = leadingInteger.match(text);
    return match.hasMatch() ? match.captured().toInt() : 0;
}

} // namespace

int gestionmail::readstatus(const QString &dir)
{
    int status = 0;
    TextLineReader reader(statusFile(dir), TextEncoding::Windows1252);
    while (const std::optional<QString> line = reader.next()) {
        const QStringList fields = line->split(u':');
        if (fields.size() < 2 || fields.at(0).trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) != 0)
            continue;
        if (const QString value = fields.at(1).trimmed(); !value.isEmpty())
            status = numberOf(value);
    }
    return status;
}

void gestionmail::writestatus(const QString &dir, int status)
{
    files::replaceWhole(statusFile(dir), "S:" + QByteArray::number(status) + kEndOfLine);
}
