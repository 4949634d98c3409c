#pragma once

#include <cstddef>
#include <cstdint>

namespace zelkit {

// CRC-32 of ISO 3309 / ITU-T V.42, as zlib computes it; 0 for no bytes.
uint32_t crc32Of(const void *data, size_t length);

} // namespace zelkit
