/*
 * Reserves string capacity, then advises huge pages over all the reserved capacity.
 */
#include "large_buffer.h"

#include "huge_pages.h"

namespace zelkit {

void reserveLarge(std::string &buffer, std::size_t size)
{
    buffer.reserve(size);
    adviseHugePages(buffer.data(), buffer.capacity());
}

} // namespace zelkit
