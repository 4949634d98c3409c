#pragma once

// Attachment containers written byte by byte, independently of the library: the expected layouts and hostile
// variants of the tests.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace containerbytes {

inline std::string be32(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The 48-byte information block the library writes for a file of length bytes.
inline std::string infoBlock(uint32_t length)
{
    return std::string(24, '\0') + "????????" + std::string(8, '\0') + be32(length) + std::string(4, '\0');
}

inline std::string entry(std::string_view name, std::string_view data)
{
    return infoBlock(static_cast<uint32_t>(data.size())) + be32(static_cast<uint32_t>(name.size())) +
           std::string(name) + std::string(data);
}

// The 64-byte sender field: the text, then NULs.
inline std::string senderField(std::string_view sender)
{
    std::string field(sender);
    field.resize(64, '\0');
    return field;
}

// Everything in front of the file count.
inline std::string head(std::string_view sender, std::string_view recipients, uint32_t version = 1)
{
    return "ZELC-200" + be32(version) + senderField(sender) + be32(static_cast<uint32_t>(recipients.size())) +
           std::string(recipients);
}

inline std::string container(const std::vector<std::string> &entries, std::string_view sender = "drmartin",
                             std::string_view recipients = "dupont,durand", uint32_t version = 1)
{
    std::string flat = head(sender, recipients, version) + be32(static_cast<uint32_t>(entries.size()));
    for (const std::string &one : entries)
        flat += one;
    return flat + be32(0);
}

} // namespace containerbytes
