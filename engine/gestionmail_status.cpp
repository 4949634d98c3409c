// The read status of a message: its "statut.dat" and the read mark of an open folder window.
#include "engine/gestionmail.h"

#include "engine/text_lines.h"
#include "engine/userfolder.h"
#include "platform/endofline.h"
#include "platform/files.h"

#include <QDir>

namespace {

QString statusFile(const QString &dir)
{
    return QDir(dir).filePath(QString::fromLatin1(messagefiles::kStatus));
}

// The number a text begins with, as the framework reads numbers ("1", "+1", "1.0"); 0 when there is none
// or when it does not fit.
int numberOf(QStringView text)
{
    qsizetype end = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9')
        ++end;
    bool fits = false;
    const int number = text.first(end).toInt(&fits);
    return fits ? number : 0;
}

} // namespace

int gestionmail::readstatus(const QString &dir)
{
    int status = 0;
    TextLineReader reader(statusFile(dir), TextEncoding::Windows1252);
    while (const std::optional<QString> line = reader.next()) {
        // "S:" and the status; what follows a second ":" is no part of it.
        const QStringView text(*line);
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0 || text.first(colon).trimmed().compare(u"S", Qt::CaseInsensitive) != 0)
            continue;
        const QStringView rest = text.sliced(colon + 1);
        const qsizetype end = rest.indexOf(u':');
        if (const QStringView value = (end < 0 ? rest : rest.first(end)).trimmed(); !value.isEmpty())
            status = numberOf(value);
    }
    return status;
}

void gestionmail::writestatus(const QString &dir, int status)
{
    files::replaceWhole(statusFile(dir), "S:" + QByteArray::number(status) + kEndOfLine);
}
