#pragma once

namespace zelkit {

// A progress line of the verbose mode, on standard output; nothing when verbose is off.
__attribute__((format(printf, 2, 3))) void say(bool verbose, const char *format, ...);

} // namespace zelkit
