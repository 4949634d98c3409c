/*
 * Prints a printf-style message to standard output, only when the verbose flag is set.
 */
#include "progress.h"

#include <cstdarg>
#include <cstdio>

namespace zelkit {

void say(bool verbose, const char *format, ...)
{
    if (!verbose)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

} // namespace zelkit
