// Large buffers backed by huge pages where the system allows it. Shared by the library and the client's plug-in
// host, which both make whole texts of hundreds of megabytes: touched a small page at a time, fresh memory costs
// more than the work done on a text (a fault and a page walk every 4 KiB), most of all in a virtual machine.
#ifndef ZELKIT_HUGE_PAGES_H
#define ZELKIT_HUGE_PAGES_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace zelkit {

inline constexpr std::size_t kHugePage = 2 << 20;
// Below this, a buffer holds at most one whole huge page: not worth the advice.
inline constexpr std::size_t kLargeBuffer = 2 * kHugePage;

// Asks for huge pages behind the whole huge pages inside [data, data + size), before any of it is touched. The
// advice is a hint: a refusal changes nothing.
inline void adviseHugePages(void *data, std::size_t size)
{
    if (size < kLargeBuffer)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

} // namespace zelkit

#endif
