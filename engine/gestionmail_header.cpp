// The stored header reader: the few values of a stored message that the index and the send run need.
#include "engine/gestionmail.h"

#include "engine/text_lines.h"
#include "engine/userfolder.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/texthelpers.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

// The correspondent of a message whose header names none.
constexpr char kUnknownCorrespondent[] = "???";

bool isNamed(QStringView name, const char *header)
{
    return name.compare(QLatin1String(header), Qt::CaseInsensitive) == 0;
}

// A day given as year, month and day texts; nothing for a day the calendar does not have.
std::optional<QDate> dayOf(const QString &year, const QString &month, const QString &day)
{
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// A message id begins with the day it was made: eight digits, year, month and day.
void applyIdDate(const QString &id, QDate &d)
{
    const QString digits = id.left(8);
    if (digits.size() != 8 || !gestionmail::Isnumber(digits))
        return;
    if (const std::optional<QDate> day = dayOf(digits.left(4), digits.mid(4, 2), digits.mid(6, 2)))
        d = *day;
}

// The armour opens the body after two key comment lines: the beginning of the received body is enough.
bool hasArmouredBody(const QDir &messageDir)
{
    constexpr qsizetype kArmourSearch = 4096;
    files::BlockReader body(messageDir.filePath(QString::fromLatin1(messagefiles::kRawBody)));
    char start[kArmourSearch];
    qsizetype size = 0;
    for (qsizetype count; size < kArmourSearch && (count = body.read(start + size, kArmourSearch - size)) > 0;)
        size += count;
    return QByteArrayView(start, size).contains("#BINASCII1#");
}

} // namespace

bool gestionmail::readBrutheader(const QString &dir, int folder, QString &dest, QString &subject, QString &cc,
                                 QString &bcc, int &type, QDate &d)
{
    dest = QString::fromLatin1(kUnknownCorrespondent);
    subject.clear();
    cc.clear();
    bcc.clear();
    d = m_clock.now().date();

    const QDir messageDir(dir);
    const QString source = messageDir.filePath(QString::fromLatin1(messagefiles::kSource));
    // Opened straight away: received mail, by far the most, then costs no look-up before its reading.
    TextLineReader reader(source, TextEncoding::Utf8OrWindows1252);
    // Received mail is named by who wrote it wherever it is kept, the trash included, where it lies beside the
    // user's own mail named by its recipients.
    if (reader.isOpen() || QFileInfo::exists(source)) {
        bool dateSeen = false;
        bool replyToSeen = false;
        QString fromName;
        // Folded fields are read whole: a long encoded subject spans several lines.
        for (const QString &line : readHeaderLines(reader, true)) {
            // Looked at in place: most header lines are none of those asked for.
            const QStringView text(line);
            const qsizetype colon = text.indexOf(u':');
            const QStringView name = colon < 0 ? text : text.first(colon);
            const qsizetype secondColon = colon < 0 ? -1 : text.indexOf(u':', colon + 1);
            // What lies between the first and the second ":" (a time of day ends at the hour).
            const QStringView field = colon < 0 ? QStringView()
                                      : secondColon < 0 ? text.sliced(colon + 1)
                                                        : text.sliced(colon + 1, secondColon - colon - 1);
            const QStringView value = field.trimmed();
            if (isNamed(name, "Cc")) {
                if (!value.isEmpty())
                    cc = value.toString();
            } else if (isNamed(name, "Bcc")) {
                if (!value.isEmpty())
                    bcc = value.toString();
            } else if (isNamed(name, "Reply-To")) {
                replyToSeen = true;
                dest = headerValue(line).trimmed();
                if (const QString display = addressDisplayName(dest); !display.isEmpty())
                    dest = display.left(display.indexOf(u'@'));
            } else if (isNamed(name, "From")) {
                fromName = headerValue(line).trimmed();
                if (const QString display = addressDisplayName(fromName); !display.isEmpty())
                    fromName = display;
            } else if (isNamed(name, "Date")) {
                dateSeen = true;
                if (!Myparsedate(field.toString(), d)) {
                    d = m_clock.now().date();
                    applyIdDate(QFileInfo(dir).fileName(), d);
                }
            } else if (isNamed(name, "Subject")) {
                subject = TextHelpers::Decodesubject(headerValue(line));
            } else if (isNamed(name, "X-ZELVARON")) {
                type = 1;
            } else if (isNamed(name, "X-SMZEL")) {
                type = 3;
            }
        }
        if (!dateSeen)
            applyIdDate(QFileInfo(dir).fileName(), d);
        // Network mail sent by this program carries no marker: its armoured body tells it.
        if (type == 0 && hasArmouredBody(messageDir))
            type = 1;
        // Most mail has no Reply-To: its author then names it.
        if ((!replyToSeen || dest.isEmpty()) && !fromName.isEmpty())
            dest = fromName;
        return true;
    }

    // A composed message has no source: its recipients and subject are in its own database. Outbox and
    // sent messages always have one; a composed message thrown into the trash keeps its own.
    const bool composed = folder == userfolder::kOutbox || folder == userfolder::kSent
                          || QFileInfo::exists(messageDir.filePath(QString::fromLatin1(messagefiles::kInfos)));
    if (composed) {
        const std::unique_ptr<SqlDatabase> db = opendbforwrmessage(dir);
        int number = 0;
        getOneInfoDBToken(*db, QStringLiteral("Subject"), subject, number);
        getSummaryInfoDBToken(*db, QStringLiteral("To"), dest, number);
    }
    return true;
}

bool gestionmail::Myparsedate(const QString &s, QDate &d)
{
    QString day;
    QString month;
    QString year;
    int state = 1;
    const QStringList elements = s.split(u' ');
    // The first element is what precedes the first blank: never the day.
    for (qsizetype i = 1; i < elements.size() && year.isEmpty(); ++i) {
        const QString &element = elements.at(i);
        if (state == 1 && Isnumber(element)) {
            day = element.size() == 1 ? QLatin1Char('0') + element : element;
            state = 2;
        } else if (state == 2 && isalpha(element)) {
            month = moistonum(element);
            state = 3;
        } else if (state == 3 && Isnumber(element)) {
            year = element;
        }
    }
    if (day.isEmpty() || month.isEmpty() || year.isEmpty())
        return false;
    // A day the calendar does not have (31 February) is no date: the caller falls back on another one.
    const std::optional<QDate> date = dayOf(year, month, day);
    if (!date)
        return false;
    d = *date;
    return true;
}

bool gestionmail::Isnumber(const QString &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool gestionmail::isalpha(const QString &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c > u'9'; });
}

QString gestionmail::moistonum(const QString &s)
{
    static constexpr std::array<const char *, 12> kMonths{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QString upper = s.toUpper();
    for (size_t i = 0; i < kMonths.size(); ++i)
        if (upper == QLatin1String(kMonths[i]))
            return TextHelpers::mystr(static_cast<int>(i) + 1);
    return {};
}
