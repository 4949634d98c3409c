#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zelkit {

inline constexpr std::size_t kKeyHeaderSize = 224;
inline constexpr int32_t kKeyVersion = 1;
inline constexpr std::size_t kKeyIdSize = 32;
inline constexpr std::size_t kKeyNameSize = 40;

// The header of a key file, copied in front of every encrypted block. Stored big-endian; in memory it is in host
// order only after ConvertHeaderForLocalOS.
struct TypKeyHeader {
    int32_t KeyVersion;
    int32_t Year;        // in full: 2012
    int32_t lenid;       // used length of ID
    char ID[kKeyIdSize];
    int32_t lenname;     // used length of Name
    char Name[kKeyNameSize];
    int32_t lenkey;      // length of the key stream that follows the header
    int32_t offset;      // where the next encryption starts in the key stream
    int32_t nummessage;  // encryptions made with the key file
    uint32_t crc;        // CRC-32 of the key stream
    int32_t Reserve[30];
};
static_assert(sizeof(TypKeyHeader) == kKeyHeaderSize);
static_assert(offsetof(TypKeyHeader, ID) == 12 && offsetof(TypKeyHeader, lenname) == 44);
static_assert(offsetof(TypKeyHeader, Name) == 48 && offsetof(TypKeyHeader, lenkey) == 88);
static_assert(offsetof(TypKeyHeader, crc) == 100 && offsetof(TypKeyHeader, Reserve) == 104);

// The header bytes as they lie in a file or block, without any byte-order conversion.
inline TypKeyHeader rawKeyHeader(const char *bytes)
{
    TypKeyHeader header;
    std::memcpy(&header, bytes, kKeyHeaderSize);
    return header;
}

inline void storeRawKeyHeader(const TypKeyHeader &header, char *bytes)
{
    std::memcpy(bytes, &header, kKeyHeaderSize);
}

} // namespace zelkit
