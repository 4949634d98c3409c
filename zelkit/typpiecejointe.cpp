/*
 * Turns an attachment container into its flat form and reads one back from memory or from a
 * FlatSource. GetStruct runs appendFlat twice, first to measure and then to copy, and readFlat
 * walks the same layout in the same order through a FlatReader. Each information block is
 * byte-swapped as a whole record and moved to or from its 48 bytes field by field, swapped before
 * packing on the way out and after unpacking on the way in. readFlat appends to m_entries, so the
 * loaders expect an empty container, and a failed read resets the whole object.
 */
#include "typpiecejointe.h"

#include "status.h"
#include "typutils.h"

#include <cstring>
#include <limits>

namespace zelkit {

namespace {

// Only this many leading bytes are searched for the magic.
constexpr std::size_t kMagicSearchLength = 72;
// A container read with this version makes both loaders return kContainerVersion2, and AddBlock
// then keeps an entry without its bytes.
constexpr int32_t kUnsupportedVersion = 2;

// Between host order and big-endian, field by field; the same operation both ways.
void SwapInfoBlock(TypInfo &info)
{
    // The six 16-bit and eight 32-bit fields named here are all fourteen members of TypInfo; a
    // member left out would be written in host order.
    for (int16_t *field : {&info.field0, &info.field2, &info.field4, &info.field12, &info.field14, &info.field16})
        TypUtils::swapshort(*field);
    for (int32_t *field : {&info.field8, &info.field20, &info.fileType, &info.creator, &info.field32, &info.field36,
                           &info.dataLength, &info.field44})
        TypUtils::swapzellong(*field);
}

template <typename Field>
void putField(char *block, std::size_t offset, Field value)
{
    // memcpy packs a field at any offset, such as 2 or 14, with no alignment needed, and copies
    // the bytes as they are, so the record must already be swapped.
    std::memcpy(block + offset, &value, sizeof value);
}

template <typename Field>
void getField(const char *block, std::size_t offset, Field &value)
{
    std::memcpy(&value, block + offset, sizeof value);
}

// Lays a record out as the 48-byte block; the two-byte fillers at 6 and 18 are written 0.
void InternalFillBufferFromInfo(const TypInfo &info, char *block)
{
    std::memset(block, 0, TypPieceJointe::kInfoBlockSize);
    putField(block, 0, info.field0);
    putField(block, 2, info.field2);
    putField(block, 4, info.field4);
    putField(block, 8, info.field8);
    putField(block, 12, info.field12);
    putField(block, 14, info.field14);
    putField(block, 16, info.field16);
    putField(block, 20, info.field20);
    putField(block, 24, info.fileType);
    putField(block, 28, info.creator);
    putField(block, 32, info.field32);
    putField(block, 36, info.field36);
    putField(block, 40, info.dataLength);
    putField(block, 44, info.field44);
}

// Reads the 48-byte block into a record, skipping the fillers.
void InternalFillInfoFromBuffer(const char *block, TypInfo &info)
{
    getField(block, 0, info.field0);
    getField(block, 2, info.field2);
    getField(block, 4, info.field4);
    getField(block, 8, info.field8);
    getField(block, 12, info.field12);
    getField(block, 14, info.field14);
    getField(block, 16, info.field16);
    getField(block, 20, info.field20);
    getField(block, 24, info.fileType);
    getField(block, 28, info.creator);
    getField(block, 32, info.field32);
    getField(block, 36, info.field36);
    getField(block, 40, info.dataLength);
    getField(block, 44, info.field44);
}

// Returns a swapped copy, used for the 32-bit counts and lengths of the flat form.
int32_t bigEndian(int32_t value)
{
    TypUtils::swapzellong(value);
    return value;
}

// A flat form held in memory.
class MemorySource : public FlatSource
{
public:
    explicit MemorySource(std::string_view flat) : m_flat(flat) {}
    std::size_t size() const override { return m_flat.size(); }
    bool read(std::size_t position, char *target, std::size_t count) override
    {
        std::size_t at = position;
        TypUtils::MyExtractFromPtr(m_flat, target, count, at);
        // The read is whole only when the extraction moved at by exactly count bytes.
        return at - position == count;
    }

private:
    std::string_view m_flat;
};

// Reads a flat form front to back; a read that would pass the end takes nothing and fails.
class FlatReader
{
public:
    FlatReader(FlatSource &flat, std::size_t position) : m_flat(flat), m_position(position) {}

    bool take(void *target, std::size_t count)
    {
        // Checking remaining() first keeps m_position at or below size(), so remaining() never
        // wraps; the source's own read can still fail, for example a file read.
        if (count > remaining() || !m_flat.read(m_position, static_cast<char *>(target), count))
            return false;
        m_position += count;
        return true;
    }
    bool skip(std::size_t count)
    {
        if (count > remaining())
            return false;
        m_position += count;
        return true;
    }
    bool takeNumber(int32_t &value)
    {
        if (!take(&value, sizeof value))
            return false;
        TypUtils::swapzellong(value);
        return true;
    }
    // A length field: read, not negative and no longer than what is left.
    bool takeLength(std::size_t &length)
    {
        int32_t value = 0;
        // value is tested as signed before the cast, so -1 is rejected rather than read as a huge
        // size. With 10 bytes left, a length of 20 fails.
        if (!takeNumber(value) || value < 0 || static_cast<std::size_t>(value) > remaining())
            return false;
        length = static_cast<std::size_t>(value);
        return true;
    }
    bool takeText(std::string &text, std::size_t length)
    {
        text.resize(length);
        return take(text.data(), length);
    }
    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_flat.size() - m_position; }

private:
    FlatSource &m_flat;
    std::size_t m_position;
};

} // namespace

TypPieceJointe::TypPieceJointe() = default;

int TypPieceJointe::SetExpediteur(std::string_view name)
{
    // One byte is kept for the NUL: a 63-character name fits, a 64-character one gives
    // kTextTooLong.
    if (name.size() >= kSenderFieldSize)
        return kTextTooLong;
    // Clearing the whole field first leaves no tail of an earlier, longer name.
    m_sender.fill('\0');
    std::memcpy(m_sender.data(), name.data(), name.size());
    return kOk;
}

std::string TypPieceJointe::GetExpediteur() const
{
    // The field always holds its NUL: SetExpediteur and LoadStruct see to it.
    return std::string(m_sender.data());
}

int TypPieceJointe::SetDestinataire(std::string_view text)
{
    if (text.size() > kMaxRecipientLength)
        return kTextTooLong;
    m_recipients = text;
    return kOk;
}

int TypPieceJointe::AddBlock(const TypInfo &info, std::string data, std::string_view name)
{
    if (m_entries.size() >= kMaxFiles)
        return kTooManyFiles;
    // The length must fit the 32-bit dataLength field of the block.
    if (data.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return kContainerTooLong;
    Entry entry{info, std::string(name), {}};
    // The bytes are dropped and the length set to 0, so flattening writes no bytes for this entry.
    if (m_version == kUnsupportedVersion) {
        entry.info.dataLength = 0;
        m_entries.push_back(std::move(entry));
        return kContainerVersion2;
    }
    entry.info.dataLength = static_cast<int32_t>(data.size());
    entry.data = std::move(data);
    m_entries.push_back(std::move(entry));
    return kOk;
}

int TypPieceJointe::GetDataN(std::size_t index, std::string_view &name, std::string_view &data) const
{
    if (index >= m_entries.size())
        return -1;
    name = m_entries[index].name;
    data = m_entries[index].data;
    return kOk;
}

void TypPieceJointe::appendFlat(char *buffer, std::size_t &length, bool copy) const
{
    const auto append = [&](const void *source, std::size_t count) {
        TypUtils::MyAppendToPtr(source, count, buffer, length, copy);
    };
    const auto appendNumber = [&](std::size_t value) {
        const int32_t number = bigEndian(static_cast<int32_t>(value));
        append(&number, sizeof number);
    };

    // This order is the one readFlat reads back.
    append(kMagic.data(), kMagic.size());
    appendNumber(static_cast<std::size_t>(m_version));
    append(m_sender.data(), m_sender.size());
    appendNumber(m_recipients.size());
    append(m_recipients.data(), m_recipients.size());
    appendNumber(m_entries.size());
    for (const Entry &entry : m_entries) {
        TypInfo info = entry.info;
        SwapInfoBlock(info);
        char block[kInfoBlockSize];
        InternalFillBufferFromInfo(info, block);
        append(block, sizeof block);
        appendNumber(entry.name.size());
        append(entry.name.data(), entry.name.size());
        append(entry.data.data(), entry.data.size());
    }
    // The closing 0 is written but readFlat stops after the last entry and never reads it.
    appendNumber(0);
}

void TypPieceJointe::GetStruct(std::string &flat) const
{
    // A first pass measures, the second copies into a buffer of exactly that size.
    std::size_t length = 0;
    // With copy false nothing is written and length ends as the full size of the flat form.
    appendFlat(nullptr, length, false);
    flat = TypUtils::MyNewPtr(length);
    // The copying pass starts again at offset 0 of the new buffer.
    length = 0;
    appendFlat(flat.data(), length, true);
}

int TypPieceJointe::LoadStruct(std::string_view flat)
{
    MemorySource source(flat);
    // Resetting drops whatever the partial read had set, version included, so bad bytes give an
    // empty container and 0, never -16.
    if (!readFlat(source, true))
        *this = TypPieceJointe();
    return m_version == kUnsupportedVersion ? kContainerVersion2 : kOk;
}

int TypPieceJointe::LoadStructure(FlatSource &flat)
{
    // Bytes are skipped, not read; only each entry's position is kept.
    if (!readFlat(flat, false))
        *this = TypPieceJointe();
    return m_version == kUnsupportedVersion ? kContainerVersion2 : kOk;
}

int TypPieceJointe::GetDataPositionN(std::size_t index, std::string_view &name, std::size_t &position,
                                     std::size_t &length) const
{
    if (index >= m_entries.size())
        return -1;
    name = m_entries[index].name;
    // The position counts from the start of the source, not from the magic, so bytes before the
    // magic are included.
    position = m_entries[index].dataPosition;
    length = static_cast<std::size_t>(m_entries[index].info.dataLength);
    return kOk;
}

bool TypPieceJointe::readFlat(FlatSource &flat, bool withData)
{
    // A string no longer than the search window is not searched at all.
    char start[kMagicSearchLength];
    if (flat.size() <= kMagicSearchLength || !flat.read(0, start, sizeof start))
        return false;
    // Bytes before the magic are ignored: with the magic at offset 10, reading starts at 18.
    const std::ptrdiff_t magic = TypUtils::FindSubString(std::string_view(start, sizeof start), kMagic);
    if (magic < 0)
        return false;
    // The magic lies at offset 64 at most, so this start is at most 72, below size(), and
    // remaining() cannot wrap.
    FlatReader reader(flat, static_cast<std::size_t>(magic) + kMagic.size());

    std::size_t recipientLength = 0;
    // Any version number is accepted. The NUL check keeps the rule GetExpediteur relies on, and
    // the recipient limit matches SetDestinataire.
    if (!reader.takeNumber(m_version) || !reader.take(m_sender.data(), m_sender.size()) ||
        std::memchr(m_sender.data(), '\0', m_sender.size()) == nullptr || !reader.takeLength(recipientLength) ||
        recipientLength > kMaxRecipientLength || !reader.takeText(m_recipients, recipientLength))
        return false;

    int32_t count = 0;
    // Only the upper limit is checked; a negative count runs the loop zero times and yields no
    // entries.
    if (!reader.takeNumber(count) || count > static_cast<int32_t>(kMaxFiles))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        char block[kInfoBlockSize];
        Entry entry;
        std::size_t nameLength = 0;
        if (!reader.take(block, sizeof block))
            return false;
        InternalFillInfoFromBuffer(block, entry.info);
        SwapInfoBlock(entry.info);
        if (!reader.takeLength(nameLength) || !reader.takeText(entry.name, nameLength))
            return false;
        const int32_t dataLength = entry.info.dataLength;
        // The length comes from the swapped block and is checked against what is left before any
        // bytes are taken or skipped.
        if (dataLength < 0 || static_cast<std::size_t>(dataLength) > reader.remaining())
            return false;
        // The position is taken before the bytes, so it points at their first byte.
        entry.dataPosition = reader.position();
        const auto length = static_cast<std::size_t>(dataLength);
        if (withData ? !reader.takeText(entry.data, length) : !reader.skip(length))
            return false;
        m_entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace zelkit
