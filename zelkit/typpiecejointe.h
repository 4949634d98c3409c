#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelkit {

// The information block of a container entry, in host order. Only dataLength is used; the other fields are written
// as below and carried as read.
struct TypInfo {
    int16_t field0 = 0;
    int16_t field2 = 0;
    int16_t field4 = 0;
    int32_t field8 = 0;
    int16_t field12 = 0;
    int16_t field14 = 0;
    int16_t field16 = 0;
    int32_t field20 = 0;
    int32_t fileType = 0x3F3F3F3F; // "????"
    int32_t creator = 0x3F3F3F3F;  // "????"
    int32_t field32 = 0;
    int32_t field36 = 0;
    int32_t dataLength = 0;
    int32_t field44 = 0;
};

// Where a flat form is read from: all of it in memory, or a file read a piece at a time.
class FlatSource
{
public:
    virtual ~FlatSource() = default;
    virtual std::size_t size() const = 0;
    // Copies count bytes from position on into target; false when they cannot be read.
    virtual bool read(std::size_t position, char *target, std::size_t count) = 0;
};

// The attachments of one network message: the sender's key name, the recipient text and the files, each with its
// information block, name and bytes. GetStruct flattens it into the clear form of an attachment container and
// LoadStruct reads one back; the container does no cryptography and no file access, and puts no rule on names.
//
// Flat form, every number big-endian: "ZELC-200", version, the 64-byte sender field (text and NUL), recipient
// length and text, file count, then per file its 48-byte information block, name length, name and bytes, and a
// final 32-bit 0.
class TypPieceJointe
{
public:
    static constexpr std::string_view kMagic = "ZELC-200";
    static constexpr int32_t kVersion = 1;
    static constexpr std::size_t kSenderFieldSize = 64;
    static constexpr std::size_t kMaxRecipientLength = 9999;
    static constexpr std::size_t kMaxFiles = 1000;
    static constexpr std::size_t kInfoBlockSize = 48;

    TypPieceJointe();

    // -50 when the name does not fit its field (63 characters and the NUL).
    int SetExpediteur(std::string_view name);
    std::string GetExpediteur() const;
    // -50 above 9999 characters.
    int SetDestinataire(std::string_view text);

    // Appends a file, taking over its bytes; the block's data length is that of data. -33 when the container is
    // full; -16 in a container of version 2, where the entry is added without its bytes.
    int AddBlock(const TypInfo &info, std::string data, std::string_view name);
    std::size_t GetNbFiles() const { return m_entries.size(); }
    // The name and bytes of an entry, still owned by the container; -1 when index is not below the file count.
    int GetDataN(std::size_t index, std::string_view &name, std::string_view &data) const;

    void GetStruct(std::string &flat) const;
    // Fills an empty container from a flat form. Bytes that are not a whole container (no magic in the first 72
    // bytes, a text without its NUL or above its size, more than 1000 files, a length beyond the end) leave it
    // empty, with result 0. -16 for a container of version 2, whose files are read all the same.
    int LoadStruct(std::string_view flat);
    // The same, but the files' bytes are not read: the container learns where each lies in the flat form
    // (GetDataPositionN), so that a large container is read a piece at a time.
    int LoadStructure(FlatSource &flat);
    // Where the bytes of an entry lie in the flat form it was loaded from; -1 when index is not below the file count.
    int GetDataPositionN(std::size_t index, std::string_view &name, std::size_t &position, std::size_t &length) const;

private:
    struct Entry {
        TypInfo info;
        std::string name;
        std::string data;
        std::size_t dataPosition = 0;
    };

    // The flat form appended to buffer at length, or only measured when copy is false.
    void appendFlat(char *buffer, std::size_t &length, bool copy) const;
    bool readFlat(FlatSource &flat, bool withData);

    int32_t m_version = kVersion;
    std::array<char, kSenderFieldSize> m_sender{};
    std::string m_recipients;
    std::vector<Entry> m_entries;
};

} // namespace zelkit
