#pragma once

#include <cstddef>
#include <string>

namespace zelkit {

// Reserves room for size bytes in buffer. A buffer of several megabytes is backed by huge pages where the system
// allows it: touching fresh memory a small page at a time costs more than the work done on a text.
void reserveLarge(std::string &buffer, std::size_t size);

} // namespace zelkit
