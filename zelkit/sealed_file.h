#pragma once

#include "crypto.h"
#include "cryptounix.h"
#include "keyheader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelkit {

// A file sealed with the two key layers (see crypterbinaireMem2), read a piece at a time. A key stream is known at
// every position, so any stretch of the data decrypts on its own: a container of any size is read with the memory
// of its pieces.
class SealedFileReader
{
public:
    explicit SealedFileReader(std::string_view keyFolder, bool verbose = false);

    enum class Opened { Ok, Missing, TooLong, Unreadable, Refused };
    // Opens the file and reads both key headers. Refused: the layers cannot be removed, for the reason in
    // refusal() (the codes of decrypterbinaireMem2).
    Opened Open(const std::string &path, int64_t maxLength);
    int refusal() const { return m_refusal; }

    // The length of the data inside the two layers.
    uint64_t DataLength() const { return m_dataLength; }
    // Decrypts the data from position into out; -1 when the file cannot be read there, or a key stream error.
    int Read(uint64_t position, std::span<char> out);

private:
    TypUtilsUnix m_utils;
    TypCrypto m_crypto;
    bool m_verbose;
    std::optional<TypFileRefUnix> m_file;
    TypKeyHeader m_outer{};
    TypKeyHeader m_inner{};
    uint64_t m_dataLength = 0;
    int m_refusal = 0;
};

} // namespace zelkit
