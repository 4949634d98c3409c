#pragma once

#include "temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zeltest {

// One key file to generate. The key stream is a pseudo-random function of the seed.
struct KeySpec {
    std::string name = "Master";
    int32_t year = 2012;
    int32_t lenkey = 4096;
    int32_t offset = 0;
    int32_t nummessage = 0;
    int32_t version = 1;
    std::string id = "0123456789ABCDEF";
    uint32_t seed = 1;
};

// Ways a generated key file can be broken.
enum class KeyDefect {
    None,
    ShortHeader, // 223 bytes: one byte short of a header, no stream
    WrongCrc,    // the stored crc differs from the stream's
    WrongYear,   // the header's Year is 2009 (the file name keeps the requested year)
    ExtraByte,   // one byte after the key stream
    BadVersion,  // KeyVersion 2
    ZeroLength,  // lenkey 0: a bare 224-byte header
};

// A key header decoded from its big-endian bytes, independently of the library.
struct KeyHeaderFields {
    int32_t version = 0;
    int32_t year = 0;
    int32_t lenid = 0;
    std::string id;   // the 32 bytes of the field
    int32_t lenname = 0;
    std::string name; // the 40 bytes of the field
    int32_t lenkey = 0;
    int32_t offset = 0;
    int32_t nummessage = 0;
    uint32_t crc = 0;
    std::string reserve; // the 120 bytes of the field

    // The used part of the Name field.
    std::string usedName() const { return name.substr(0, static_cast<std::size_t>(lenname)); }
};

// The header of keySpec (crc over stream) as its 224 big-endian bytes; name and id are cut to their fields.
KeyHeaderFields headerFor(const KeySpec &keySpec, const std::string &stream);
std::string encodeKeyHeader(const KeyHeaderFields &header);
// Decodes the first 224 bytes; bytes must hold at least that many.
KeyHeaderFields decodeKeyHeader(std::string_view bytes);

std::string keyStreamFor(const KeySpec &keySpec);
// The bytes of a whole key file.
std::string keyFileBytes(const KeySpec &keySpec, KeyDefect defect = KeyDefect::None);

// A temporary key folder: a folder holding "Clefs", removed when the object goes.
class KeyFolder
{
public:
    KeyFolder();

    // The folder as the library wants it, ending in "/".
    std::string folder() const { return m_dir.folder(); }
    std::filesystem::path keyPath(std::string_view name, int32_t year) const;

    // Writes the key file of keySpec and returns its path.
    std::filesystem::path add(const KeySpec &keySpec, KeyDefect defect = KeyDefect::None) const;
    // Writes the key file of keySpec for the current year and for the next, so that code that takes the year from
    // the system clock finds its keys even in a run over New Year. Returns the current year.
    int32_t addForThisYearAndNext(KeySpec keySpec) const;
    KeyHeaderFields header(std::string_view name, int32_t year) const;
    // The key-stream bytes of a key file (everything after the header).
    std::string stream(std::string_view name, int32_t year) const;
    // Removes one layer of the network cipher from a block, with this folder's key file that the block's header
    // names, read independently of the library.
    std::string peel(std::string_view block) const;

private:
    TempDir m_dir;
};

} // namespace zeltest
