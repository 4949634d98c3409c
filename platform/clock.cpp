/*
 * Gives SystemClock the machine's current local date and time.
 */
#include "platform/clock.h"

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}
