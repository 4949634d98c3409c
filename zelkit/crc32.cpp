/*
 * Computes zlib's CRC-32 over a buffer of any size, one running value across calls.
 */
#include "crc32.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace zelkit {

uint32_t crc32Of(const void *data, size_t length)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    auto bytes = static_cast<const Bytef *>(data);
    while (length > 0) {
        // zlib takes uInt lengths, so buffers past UINT_MAX bytes are fed in several pieces.
        const uInt chunk = static_cast<uInt>(std::min<size_t>(length, UINT_MAX));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

} // namespace zelkit
