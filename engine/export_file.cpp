/*
 * Builds exported result files: withEndMarkers closes the text, fileBytes turns it into CR-only
 * Mac OS Roman bytes, and numberedName picks the file name while keeping the shared counter in the
 * chosen scheme's range. The caller passes the counter by reference and keeps whatever value
 * numberedName leaves in it.
 */
#include "engine/export_file.h"

#include "engine/hprim.h"
#include "platform/endofline.h"
#include "platform/textcodec.h"
#include "platform/texthelpers.h"

namespace ExportFile {
namespace {

constexpr qsizetype kResultsMarkerWindow = 40;

qint32 inRange(qint32 counter, qint32 first, qint32 last)
{
    // A counter outside the range restarts at the range's first value: 999 under scheme 3 becomes
    // 100, and 50 under scheme 2 becomes 1000.
    return counter < first || counter > last ? first : counter;
}

bool endsWithLineEnd(const QString &text)
{
    return text.endsWith(u'\r') || text.endsWith(u'\n');
}

// "SURNAME_FIRST_NAME" from the patient header, or "Inconu" when the text has none that can be read.
QString patientName(const QString &text)
{
    hprim header;
    if (header.LoadFromtexte(text) != 0)
        return QString::fromLatin1(kUnknownPatient);
    QString name = header.fnom + u' ' + header.fprenom;
    name.replace(u' ', u'_');
    name.remove(u'\r');
    name.remove(u'\n');
    return TextHelpers::MyUpperCase(name);
}

} // namespace

QString withEndMarkers(const QString &text)
{
    const QString endOfLine = QString::fromLatin1(kEndOfLine);
    QString out = text;
    // Only the last 40 characters are searched for the results marker, so one earlier in the text
    // does not count and another is appended; the file marker is searched for in the whole text.
    if (!out.right(kResultsMarkerWindow).contains(QLatin1String(kEndOfResults), Qt::CaseInsensitive))
        out += endOfLine + QLatin1String(kEndOfResults) + endOfLine;
    if (!out.contains(QLatin1String(kEndOfFile), Qt::CaseInsensitive)) {
        // A text of CR or LF lines already ends its last line.
        if (!endsWithLineEnd(out))
            out += endOfLine;
        out += QLatin1String(kEndOfFile) + endOfLine;
    }
    return out;
}

QByteArray fileBytes(const QString &text)
{
    QString crOnly = text;
    // CR LF is replaced first; replacing LF first would turn each CR LF into two CRs.
    crOnly.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    crOnly.replace(u'\n', u'\r');
    return textcodec::encode(crOnly, TextEncoding::MacRoman);
}

QString numberedName(int scheme, const QString &text, const QDate &date, const QString &extension,
                     qint32 &counter)
{
    const QString suffix = u'.' + (extension.isEmpty() ? QString::fromLatin1(kDefaultExtension) : extension);
    switch (scheme) {
    case 4:
        counter = inRange(counter, kFirstLongCounter, kLastLongCounter);
        return patientName(text) + u'_' + date.toString(QStringLiteral("yyyy-MM-dd")) + u'_'
               + QString::number(counter) + suffix;
    case 2:
        counter = inRange(counter, kFirstLongCounter, kLastLongCounter);
        return TextHelpers::mystr(date.month()) + TextHelpers::mystr(date.day()) + QString::number(counter) + suffix;
    default:
        counter = inRange(counter, kFirstShortCounter, kLastShortCounter);
        return QStringLiteral("resutext") + QString::number(counter) + suffix;
    }
}

} // namespace ExportFile
