#include "large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace zelkit {

namespace {

constexpr std::size_t kHugePage = 2 << 20;
constexpr std::size_t kLarge = 2 * kHugePage;

} // namespace

void reserveLarge(std::string &buffer, std::size_t size)
{
    buffer.reserve(size);
    if (size < kLarge)
        return;
    // Only the whole huge pages inside the buffer; the advice is a hint, and a refusal changes nothing.
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + buffer.capacity()) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

} // namespace zelkit
