/*
 * Generates, encodes and decodes test key files without the library: a 224-byte big-endian header
 * followed by a key stream drawn from a seeded Mersenne Twister. keyFileBytes builds the stream,
 * then a header carrying the stream's CRC-32, then applies one chosen defect. KeyFolder writes
 * such files under "Clefs" in a temporary folder, named after the key and the year minus 1900. It
 * reads them back to check their headers or to strip one XOR layer off a block.
 */
#include "key_folder.h"

#include "cryptounix.h"

#include <zlib.h>

#include <random>
#include <stdexcept>

namespace zeltest {

namespace {

// 224 bytes: three 4-byte numbers, the 32-byte id, a 4-byte number, the 40-byte name, four more
// 4-byte numbers, then the 120-byte reserve (12+32+4+40+16+120).
constexpr std::size_t kHeaderSize = 224;

void putBigEndian(std::string &out, uint32_t value)
{
    // Most significant byte first, so 0x01020304 is written as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t getBigEndian(std::string_view bytes, std::size_t at)
{
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string field(std::string_view text, std::size_t size)
{
    // Cut to size, then padded with NULs: "Master" in a 40-byte field becomes 6 characters and 34
    // zero bytes.
    std::string bytes(text.substr(0, size));
    bytes.resize(size, '\0');
    return bytes;
}

} // namespace

KeyHeaderFields headerFor(const KeySpec &keySpec, const std::string &stream)
{
    KeyHeaderFields header;
    header.version = keySpec.version;
    header.year = keySpec.year;
    // The length stored is the length kept after the cut to 32, not that of the full id.
    header.lenid = static_cast<int32_t>(std::min<std::size_t>(keySpec.id.size(), 32));
    header.id = field(keySpec.id, 32);
    header.lenname = static_cast<int32_t>(std::min<std::size_t>(keySpec.name.size(), 40));
    header.name = field(keySpec.name, 40);
    header.lenkey = keySpec.lenkey;
    header.offset = keySpec.offset;
    header.nummessage = keySpec.nummessage;
    // crc32(0, Z_NULL, 0) is zlib's starting value; the CRC covers the whole key stream.
    header.crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(stream.data()), static_cast<uInt>(stream.size())));
    header.reserve = std::string(120, '\0');
    return header;
}

std::string encodeKeyHeader(const KeyHeaderFields &header)
{
    std::string out;
    putBigEndian(out, static_cast<uint32_t>(header.version));
    putBigEndian(out, static_cast<uint32_t>(header.year));
    putBigEndian(out, static_cast<uint32_t>(header.lenid));
    out += field(header.id, 32);
    putBigEndian(out, static_cast<uint32_t>(header.lenname));
    out += field(header.name, 40);
    putBigEndian(out, static_cast<uint32_t>(header.lenkey));
    putBigEndian(out, static_cast<uint32_t>(header.offset));
    putBigEndian(out, static_cast<uint32_t>(header.nummessage));
    putBigEndian(out, header.crc);
    out += field(header.reserve, 120);
    return out;
}

KeyHeaderFields decodeKeyHeader(std::string_view bytes)
{
    if (bytes.size() < kHeaderSize)
        throw std::invalid_argument("shorter than a key header");
    KeyHeaderFields header;
    header.version = static_cast<int32_t>(getBigEndian(bytes, 0));
    header.year = static_cast<int32_t>(getBigEndian(bytes, 4));
    header.lenid = static_cast<int32_t>(getBigEndian(bytes, 8));
    header.id = std::string(bytes.substr(12, 32));
    header.lenname = static_cast<int32_t>(getBigEndian(bytes, 44));
    header.name = std::string(bytes.substr(48, 40));
    header.lenkey = static_cast<int32_t>(getBigEndian(bytes, 88));
    header.offset = static_cast<int32_t>(getBigEndian(bytes, 92));
    header.nummessage = static_cast<int32_t>(getBigEndian(bytes, 96));
    header.crc = getBigEndian(bytes, 100);
    header.reserve = std::string(bytes.substr(104, 120));
    return header;
}

std::string keyStreamFor(const KeySpec &keySpec)
{
    std::mt19937 generator(keySpec.seed);
    // A negative lenkey gives an empty stream. Each byte is the low 8 bits of one generator draw,
    // so the same seed always gives the same stream.
    std::string stream(static_cast<std::size_t>(std::max(keySpec.lenkey, 0)), '\0');
    for (char &byte : stream)
        byte = static_cast<char>(generator() & 0xFF);
    return stream;
}

std::string keyFileBytes(const KeySpec &keySpec, KeyDefect defect)
{
    // The defects that change the spec are applied before the stream and the header are built, so
    // the CRC still matches the altered stream.
    KeySpec actual = keySpec;
    if (defect == KeyDefect::ZeroLength)
        actual.lenkey = 0;
    if (defect == KeyDefect::BadVersion)
        actual.version = 2;
    if (defect == KeyDefect::WrongYear)
        actual.year = 2009;
    const std::string stream = keyStreamFor(actual);
    KeyHeaderFields header = headerFor(actual, stream);
    if (defect == KeyDefect::WrongCrc)
        header.crc ^= 1;
    std::string bytes = encodeKeyHeader(header);
    if (defect == KeyDefect::ShortHeader)
        return bytes.substr(0, kHeaderSize - 1);
    bytes += stream;
    if (defect == KeyDefect::ExtraByte)
        bytes.push_back('\x5A');
    return bytes;
}

KeyFolder::KeyFolder()
{
    std::filesystem::create_directory(m_dir.path() / "Clefs");
}

std::filesystem::path KeyFolder::keyPath(std::string_view name, int32_t year) const
{
    // The file name carries the year minus 1900, so Master for 2012 is "Clefs/Master.112".
    return m_dir.path() / "Clefs" / (std::string(name) + "." + std::to_string(year - 1900));
}

std::filesystem::path KeyFolder::add(const KeySpec &keySpec, KeyDefect defect) const
{
    const auto path = keyPath(keySpec.name, keySpec.year);
    writeFile(path, keyFileBytes(keySpec, defect));
    return path;
}

int32_t KeyFolder::addForThisYearAndNext(KeySpec keySpec) const
{
    // tm_year counts from 1900, so adding 1900 gives the calendar year.
    const int32_t year = zelkit::systemLocalTime().tm_year + 1900;
    for (const int32_t y : {year, year + 1}) {
        keySpec.year = y;
        add(keySpec);
    }
    return year;
}

KeyHeaderFields KeyFolder::header(std::string_view name, int32_t year) const
{
    return decodeKeyHeader(readFile(keyPath(name, year)));
}

std::string KeyFolder::stream(std::string_view name, int32_t year) const
{
    // The stream is everything after the first 224 bytes of the file.
    return readFile(keyPath(name, year)).substr(kHeaderSize);
}

std::string KeyFolder::peel(std::string_view block) const
{
    const auto header = decodeKeyHeader(block);
    // The key file is the one whose name (cut to lenname) and year the block's own header gives.
    const std::string key = stream(header.usedName(), header.year);
    std::string data(block.substr(kHeaderSize));
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] ^= key[(static_cast<std::size_t>(header.offset) + i) % key.size()];
    return data;
}

} // namespace zeltest
