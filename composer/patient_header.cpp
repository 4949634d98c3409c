#include "composer/patient_header.h"

#include "composer/local_part.h"
#include "composer/message_line_end.h"
#include "platform/endofline.h"

#include <QStringList>

#include <optional>

namespace {

constexpr int kMaxReadLines = 15;
const QString kKeyLinePrefix = QStringLiteral(".......... ");

QString withoutLeadingBlanks(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    return text.mid(start);
}

// Lines ended by CR, LF or CR LF (a decrypted network message has LF), at most kMaxReadLines of them; a piece
// after the last line end is no line.
QStringList headerLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    while (lines.size() < kMaxReadLines) {
        const qsizetype end = endofline::next(text, start);
        if (end < 0)
            break;
        lines.append(text.mid(start, end - start));
        start = end + endofline::lengthAt(text, end);
    }
    return lines;
}

// The number a text begins with; 0 when it begins with none.
int leadingNumber(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isDigit() && digits < 9)
        ++digits;
    return text.left(digits).toInt();
}

// A birth year of fewer than four characters read as a year of the 1900s or 2000s, whichever is not ahead of
// the current year.
QString widenedYear(const QString &year, int currentYear)
{
    if (year.size() >= 4)
        return year;
    const int n = leadingNumber(year);
    return QString::number(n > currentYear - 2000 ? n + 1900 : n + 2000);
}

// The AQS of the DMP line "AQS:<aqs>DMP1"; nothing when the line has none of at least three characters.
std::optional<QString> aqsOf(const QString &line)
{
    const QString rest = line.mid(3);
    const qsizetype dmp = rest.indexOf(QStringLiteral("DMP"), 0, Qt::CaseInsensitive);
    if (dmp < 4)
        return std::nullopt;
    QString aqs = rest.left(dmp);
    if (aqs.startsWith(u':'))
        aqs.remove(0, 1);
    return aqs;
}

} // namespace

namespace patientheader {

QString compose(const PatientFields &fields, const Context &context)
{
    const QString birth = fields.JourNaissance + u'/' + fields.MoisNaissance + u'/' + fields.AnneeNaissance;
    QStringList lines{
        fields.nropatient,
        fields.NomPatient,
        fields.PrenomPatient,
        fields.adresse1,
        fields.adresse2,
        fields.cp.isEmpty() ? QString() : fields.cp + u' ' + fields.ville,
        birth.size() < 8 ? QString() : birth,
        fields.Secu,
        context.messageId,
        fields.jourdossier + u'/' + fields.moisdossier + u'/' + fields.anneedossier,
        kKeyLinePrefix + context.senderKey,
        kKeyLinePrefix + withoutLeadingBlanks(localPart(context.firstRecipient)),
    };
    if (context.dmp && !fields.aqs.isEmpty()) {
        lines.append(QStringLiteral("AQS:") + fields.aqs + QStringLiteral("DMP1"));
        lines.append(QStringLiteral("ADELI:") + context.adeli);
    }
    QString header;
    for (const QString &line : lines)
        header += line + kMessageLineEnd;
    return header;
}

void read(const QString &text, int currentYear, PatientFields &fields)
{
    const QStringList lines = headerLines(text);
    const auto line = [&lines](int number) { return lines.value(number - 1); };

    fields.nropatient = line(1);
    fields.NomPatient = line(2);
    fields.PrenomPatient = line(3);
    const QStringList birth = line(7).split(u'/');
    fields.JourNaissance = birth.value(0);
    fields.MoisNaissance = birth.value(1);
    fields.AnneeNaissance = widenedYear(birth.value(2), currentYear);
    fields.Secu = line(8);
    fields.adresse1 = line(4);
    fields.adresse2 = line(5);
    // The town stands at a fixed place: after a five-character postcode and a blank.
    const QString town = line(6);
    fields.cp = town.left(town.indexOf(u' '));
    fields.ville = town.mid(6);
    if (const auto aqs = aqsOf(line(13)))
        fields.aqs = *aqs;
}

} // namespace patientheader
