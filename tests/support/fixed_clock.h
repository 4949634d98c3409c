#pragma once

#include "cryptounix.h"

namespace zeltest {

// A local clock that always reads the given date and time (month 1 to 12), so that years and stamps can be tested
// on any day.
zelkit::LocalTimeSource clockAt(int year, int month = 3, int day = 4, int hour = 5, int minute = 6, int second = 7);

} // namespace zeltest
