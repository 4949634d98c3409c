/*
 * Builds a time source whose tm holds the given fields, with tm's years counted from 1900 and
 * months from zero.
 */
#include "fixed_clock.h"

namespace zeltest {

zelkit::LocalTimeSource clockAt(int year, int month, int day, int hour, int minute, int second)
{
    return [=] {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        return tm;
    };
}

} // namespace zeltest
