/*
 * Low-level helpers for the key and message code: byte-order conversion of big-endian key headers,
 * 8-digit hexadecimal text, bounded copies in and out of buffers, zlib CRC-32, and reading and
 * patching a key file's header. A key header is read in file order, and ConvertHeaderForLocalOS
 * turns it into host order before GetKeyFileRef or GetKeyNameFromKeyHeader look at it. VerifyCRC
 * and SetCRC open the file themselves and let CloseOnExit close it on every return. The free
 * functions at the end turn a header's Name and Year into a checked key file name.
 */
#include "typutils.h"

#include "status.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

namespace zelkit {

namespace {

// VerifyCRC refuses keys whose header year is below this, with kKeyYearTooOld.
constexpr int32_t kFirstKeyYear = 2010;

// Reversing the bytes is its own inverse, so one call converts file order to host order and back.
// For example, the file bytes 00 00 01 02 read as 0x00000102 after the swap.
template <typename T>
void swapIfLittleEndian(T &value)
{
    if (TypUtils::ShouldSwapBytes()) {
        auto *bytes = reinterpret_cast<unsigned char *>(&value);
        std::reverse(bytes, bytes + sizeof(T));
    }
}

} // namespace

std::string TypUtils::MyNewPtr(std::size_t size)
{
    return std::string(size, ' ');
}

std::string TypUtils::MyNumToString(int32_t number)
{
    return std::to_string(number);
}

std::unique_ptr<TypFileRef> TypUtils::GetKeyFileRef(const TypKeyHeader &header) const
{
    // A negative lenname is refused before it is cast to an unsigned size, where it would become a
    // huge limit.
    if (header.KeyVersion != kKeyVersion || header.lenname < 0)
        return nullptr;
    const std::string name = keyNameField(header, static_cast<std::size_t>(header.lenname));
    // A lenname beyond the Name field would take bytes of the following fields into the file name.
    if (static_cast<std::size_t>(header.lenname) > kKeyNameSize || !isPlainKeyName(name))
        return nullptr;
    // A Name of "KEY" with Year 2012 gives the file name "KEY.112" in the key folder.
    return GetFileRefForKeyName(keyFileName(name, header.Year));
}

void TypUtils::MyExtractFromPtr(std::string_view data, void *target, std::size_t count, std::size_t &position)
{
    // The test is written as count > size - position so that a huge count cannot wrap around. With
    // 10 bytes, position 8 and count 4, nothing is copied and position stays 8.
    if (position > data.size() || count > data.size() - position)
        return;
    if (target)
        std::memcpy(target, data.data() + position, count);
    position += count;
}

void TypUtils::MyAppendToPtr(const void *source, std::size_t count, char *buffer, std::size_t &length, bool copy)
{
    // memcpy is skipped for zero bytes, so a null source with count 0 is accepted in either pass.
    if (copy && count > 0)
        std::memcpy(buffer + length, source, count);
    length += count;
}

void TypUtils::PushzellongHexaAtAddress(uint32_t value, char *&cursor)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The nibbles are taken from bits 28-31 down to bits 0-3, so 0x1A2B writes "00001A2B".
    for (int shift = 28; shift >= 0; shift -= 4)
        *cursor++ = kDigits[(value >> shift) & 0xF];
}

uint32_t TypUtils::PopHexaFromAddress(const char *&cursor)
{
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        const auto code = static_cast<unsigned char>(*cursor++);
        // Letters map by code - 55 ('A' 65 to 10, 'F' 70 to 15) and digits by code - 48. Eight
        // digits fill exactly 32 bits, so "0000001F" gives 31.
        value = value * 16 + (code > 64 ? code - 55u : code - 48u);
    }
    return value;
}

std::ptrdiff_t TypUtils::FindSubString(std::string_view data, std::string_view text)
{
    // npos becomes -1. An empty text is found at 0 by find and at data's size by rfind.
    const auto position = data.find(text);
    return position == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(position);
}

std::ptrdiff_t TypUtils::FindSubStringFromEnd(std::string_view data, std::string_view text)
{
    const auto position = data.rfind(text);
    return position == std::string_view::npos ? -1 : static_cast<std::ptrdiff_t>(position);
}

void TypUtils::swapzellong(int32_t &value)
{
    swapIfLittleEndian(value);
}

void TypUtils::swapUnsignedzellong(uint32_t &value)
{
    swapIfLittleEndian(value);
}

void TypUtils::swapshort(int16_t &value)
{
    swapIfLittleEndian(value);
}

bool TypUtils::ShouldSwapBytes()
{
    return std::endian::native == std::endian::little;
}

void TypUtils::ConvertHeaderForLocalOS(TypKeyHeader &header)
{
    // ID, Name and Reserve are never swapped.
    for (int32_t *field : {&header.KeyVersion, &header.Year, &header.lenid, &header.lenname, &header.lenkey,
                           &header.offset, &header.nummessage})
        swapzellong(*field);
    swapUnsignedzellong(header.crc);
}

uint32_t TypUtils::Get_CRC(const void *data, std::size_t length)
{
    // crc32 with a null buffer gives the starting value, which is also the result for zero bytes.
    uLong crc = crc32(0L, Z_NULL, 0);
    auto bytes = static_cast<const Bytef *>(data);
    while (length > 0) {
        // crc32 takes a uInt length, so a buffer above UINT_MAX bytes is fed in pieces, each
        // continuing the running CRC.
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(length, UINT_MAX));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        length -= chunk;
    }
    return static_cast<uint32_t>(crc);
}

int TypUtils::VerifyCRC(TypFileRef &file, uint32_t &stored, uint32_t &computed) const
{
    stored = 0;
    computed = 0;
    // CloseOnExit closes the file on each later return, whether the check passes or not.
    if (const int result = file.OpenDF(TypFileRef::ReadOnly); result != kOk)
        return result;
    CloseOnExit closer(file);

    int64_t length = 0;
    if (file.GetLength(length) != kOk || length < static_cast<int64_t>(kKeyHeaderSize))
        return kNoMemory;
    char bytes[kKeyHeaderSize];
    if (file.SetFilePos(0) != kOk || file.Read(bytes, kKeyHeaderSize) != kOk)
        return kFileError;
    TypKeyHeader header = rawKeyHeader(bytes);
    ConvertHeaderForLocalOS(header);
    if (header.Year < kFirstKeyYear)
        return kKeyYearTooOld;
    // The stream must fill the rest of the file exactly. Since length is at least a header here, a
    // negative lenkey cannot pass, so the resize below always gets a non-negative size.
    if (length != static_cast<int64_t>(kKeyHeaderSize) + header.lenkey)
        return kKeyLengthMismatch;

    std::string stream;
    try {
        stream.resize(static_cast<std::size_t>(header.lenkey));
    } catch (const std::bad_alloc &) {
        return kNoMemory;
    }
    if (file.Read(stream.data(), stream.size()) != kOk)
        return kFileError;
    stored = header.crc;
    computed = Get_CRC(stream.data(), stream.size());
    return kOk;
}

int TypUtils::SetCRC(TypFileRef &file, uint32_t value) const
{
    if (const int result = file.OpenDF(TypFileRef::ReadWrite); result != kOk)
        return result;
    CloseOnExit closer(file);

    int64_t length = 0;
    if (const int result = file.GetLength(length); result != kOk)
        return result;
    if (length < static_cast<int64_t>(kKeyHeaderSize))
        return kKeyFileTooShort;
    char bytes[kKeyHeaderSize];
    if (file.SetFilePos(0) != kOk || file.Read(bytes, kKeyHeaderSize) != kOk)
        return kFileError;
    // The header stays in file order. Only crc is set in host order and swapped back, so every
    // other field is written out byte for byte as it was read.
    TypKeyHeader header = rawKeyHeader(bytes);
    header.crc = value;
    swapUnsignedzellong(header.crc);
    storeRawKeyHeader(header, bytes);
    if (file.SetFilePos(0) != kOk)
        return kFileError;
    return file.Write(bytes, kKeyHeaderSize);
}

std::string TypUtils::GetKeyNameFromKeyHeader(const TypKeyHeader &header)
{
    if (header.KeyVersion != kKeyVersion || header.lenname < 0)
        return {};
    return keyNameField(header, kKeyNameSize);
}

std::string fieldText(const char *field, std::size_t fieldSize, std::size_t limit)
{
    // The limit is clipped to the field so no byte beyond it is read: a 4-byte field "AB\0C" with
    // limit 10 gives "AB".
    const std::size_t size = std::min(limit, fieldSize);
    return std::string(field, std::find(field, field + size, '\0'));
}

std::string keyNameField(const TypKeyHeader &header, std::size_t limit)
{
    return fieldText(header.Name, kKeyNameSize, limit);
}

bool isPlainKeyName(std::string_view name)
{
    if (name.empty() || name.size() > kKeyNameSize)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::string yearText(int64_t year)
{
    // Subtracting 1900 gives "112" for 2012 and "99" for 1999.
    return std::to_string(year - 1900);
}

std::string keyFileName(std::string_view name, int64_t year)
{
    return std::string(name) + "." + yearText(year);
}

} // namespace zelkit
