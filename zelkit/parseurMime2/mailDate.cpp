#include "mailDate.h"

#include "mimeText.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace zelkit::parser {

namespace {

constexpr std::string_view kMonths[] = { "jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec" };
constexpr const char *kDays[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
constexpr const char *kMonthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// The leading decimal digits of text after its leading blanks (0 when there are none). Eight digits at most are
// read, which no date field needs more of and no int overflows with.
int leadingNumber(std::string_view text)
{
    size_t pos = text.find_first_not_of(" \t");
    int value = 0;
    for (int digits = 0; pos < text.size() && digits < 8 && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits)
        value = value * 10 + (text[pos] - '0');
    return value;
}

} // namespace

std::optional<int32_t> readMailDate(std::string_view value)
{
    constexpr auto npos = std::string_view::npos;
    if (value.size() <= 23)
        return std::nullopt;
    size_t month = npos;
    int monthIndex = 0;
    for (; monthIndex < 12 && month == npos; ++monthIndex)
        month = mime::LongPosFrom(kMonths[monthIndex], value);
    if (month == npos || month < 3 || value[month - 1] != ' ')
        return std::nullopt;
    std::tm fields {};
    fields.tm_mon = monthIndex - 1;
    fields.tm_mday = leadingNumber(value.substr(month - 3, 2));

    const size_t yearStart = month + 3;
    if (yearStart >= value.size() || value[yearStart] != ' ')
        return std::nullopt;
    const size_t yearEnd = value.find(' ', yearStart + 1);
    if (yearEnd == npos)
        return std::nullopt;
    const int year = leadingNumber(value.substr(yearStart + 1, yearEnd - yearStart - 1));
    fields.tm_year = (year < 100 ? year + 2000 : year) - 1900;
    const size_t hoursEnd = value.find(':', yearEnd + 1);
    const size_t minutesEnd = hoursEnd == npos ? npos : value.find(':', hoursEnd + 1);
    if (minutesEnd == npos)
        return std::nullopt;
    fields.tm_hour = leadingNumber(value.substr(yearEnd + 1, hoursEnd - yearEnd - 1));
    fields.tm_min = leadingNumber(value.substr(hoursEnd + 1, minutesEnd - hoursEnd - 1));
    const size_t secondsEnd = value.find(' ', minutesEnd + 1);
    fields.tm_sec = leadingNumber(value.substr(minutesEnd + 1, secondsEnd == npos ? npos : secondsEnd - minutesEnd - 1));

    // With a zone the fields are read as UTC and the zone taken off; without one they are local time, with the
    // daylight-saving state of that date (not of today, which would put dates of the other season an hour out).
    int64_t seconds;
    if (secondsEnd != npos && value.size() - secondsEnd - 1 > 4) {
        const std::string_view zone = value.substr(secondsEnd + 1, 5);
        const int offset = leadingNumber(zone.substr(1, 2)) * 3600 + leadingNumber(zone.substr(3, 2)) * 60;
        seconds = timegm(&fields);
        if (zone[0] == '+')
            seconds -= offset;
        else if (zone[0] == '-')
            seconds += offset;
    } else {
        fields.tm_isdst = -1;
        seconds = std::mktime(&fields);
        if (seconds == -1) // out of the system's range
            return std::nullopt;
    }
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(seconds);
}

std::string mailDateText(int32_t seconds)
{
    const std::time_t instant = seconds;
    std::tm local {};
    localtime_r(&instant, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday], local.tm_mday,
                  kMonthNames[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                  offsetMinutes < 0 ? '-' : '+', std::labs(offsetMinutes) / 60, std::labs(offsetMinutes) % 60);
    return text;
}

} // namespace zelkit::parser
