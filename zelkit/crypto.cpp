#include "crypto.h"

#include "status.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace zelkit {

namespace {

// The message counter after one more encryption; past the largest 32-bit value it starts again at 0.
int32_t nextMessageCount(int32_t count)
{
    const int64_t next = static_cast<int64_t>(count) + 1;
    return next < 0 || next > INT32_MAX ? 0 : static_cast<int32_t>(next);
}

// Where a key's stream goes on after length bytes from cursor.
int32_t positionAfter(int32_t lenkey, int32_t cursor, uint64_t length)
{
    const auto keyLength = static_cast<uint64_t>(lenkey);
    return static_cast<int32_t>((static_cast<uint64_t>(cursor) + length % keyLength) % keyLength);
}

// Reads the header at the start of an open file, in host order.
int readKeyHeader(TypFileRef &file, TypKeyHeader &header)
{
    char bytes[kKeyHeaderSize];
    if (const int result = file.SetFilePos(0); result != kOk)
        return result;
    if (const int result = file.Read(bytes, kKeyHeaderSize); result != kOk)
        return result;
    header = rawKeyHeader(bytes);
    TypUtils::ConvertHeaderForLocalOS(header);
    return kOk;
}

void xorInto(char *target, const char *source, std::size_t count)
{
    // Eight bytes at a time; the buffers never overlap.
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, target + i, 8);
        std::memcpy(&b, source + i, 8);
        a ^= b;
        std::memcpy(target + i, &a, 8);
    }
    for (; i < count; ++i)
        target[i] = static_cast<char>(target[i] ^ source[i]);
}

// The key file is read in pieces of this size: a stream over a large text needs no buffer of its size, and a piece
// stays in cache between its read and its use.
constexpr std::size_t kStreamPiece = 64 << 10;

// Copies the key stream from cursor on, cyclically, into out, or XORs it into out. The key is read in pieces,
// from the cursor to its end and then from its start again as often as out needs.
int applyKeyStream(TypFileRef &file, int32_t lenkey, int32_t cursor, std::span<char> out, bool xorIn)
{
    const auto keyLength = static_cast<std::size_t>(lenkey);
    // Every byte of a piece is read over before it is used: it needs no filling.
    std::unique_ptr<char[]> piece;
    if (xorIn)
        piece.reset(new char[std::min(kStreamPiece, out.size())]);
    auto position = static_cast<std::size_t>(cursor);
    bool seek = true;
    for (std::size_t done = 0; done < out.size();) {
        if (position == keyLength) {
            position = 0;
            seek = true;
        }
        if (seek) {
            if (const int result = file.SetFilePos(static_cast<int64_t>(kKeyHeaderSize + position)); result != kOk)
                return result;
            seek = false;
        }
        const std::size_t count = std::min({kStreamPiece, keyLength - position, out.size() - done});
        char *target = xorIn ? piece.get() : out.data() + done;
        if (const int result = file.Read(target, count); result != kOk)
            return result;
        if (xorIn)
            xorInto(out.data() + done, piece.get(), count);
        done += count;
        position += count;
    }
    return kOk;
}

} // namespace

int TypCrypto::GetLinearKey(std::span<char> buffer, TypFileRef &keyFile, int32_t startOffset, bool advance) const
{
    if (buffer.size() < kKeyHeaderSize)
        return kBadKeyStream;
    return streamUnderHeader(buffer, keyFile, startOffset, advance, false);
}

int TypCrypto::streamUnderHeader(std::span<char> buffer, TypFileRef &keyFile, int32_t startOffset, bool advance,
                                 bool xorIn) const
{
    TypKeyHeader header;
    if (const int result = readStream(buffer.subspan(kKeyHeaderSize), keyFile, startOffset, advance, xorIn, header);
        result != kOk)
        return result;
    TypUtils::ConvertHeaderForLocalOS(header);
    storeRawKeyHeader(header, buffer.data());
    return kOk;
}

int TypCrypto::readStream(std::span<char> stream, TypFileRef &keyFile, int32_t startOffset, bool advance, bool xorIn,
                          TypKeyHeader &header, uint64_t skip) const
{
    int32_t cursor = 0;
    {
        if (const int result = keyFile.OpenDF(TypFileRef::ReadOnly); result != kOk)
            return result;
        CloseOnExit closer(keyFile);
        if (const int result = readKeyHeader(keyFile, header); result != kOk)
            return result;
        // A key without bytes, or a position outside it, gives no stream. A received block may start just past the
        // end of the key: that is position 0 again.
        const int32_t start = advance ? header.offset : startOffset;
        const int32_t lastStart = advance ? header.lenkey - 1 : header.lenkey;
        if (header.lenkey <= 0 || start < 0 || start > lastStart)
            return kBadKeyStream;
        cursor = start == header.lenkey ? 0 : start;
        cursor = static_cast<int32_t>((static_cast<uint64_t>(cursor) + skip % static_cast<uint64_t>(header.lenkey)) %
                                      static_cast<uint64_t>(header.lenkey));
        if (const int result = applyKeyStream(keyFile, header.lenkey, cursor, stream, xorIn); result != kOk)
            return result;
    }
    if (!advance)
        return kOk;
    return advanceKeyFile(keyFile, header, positionAfter(header.lenkey, cursor, stream.size()));
}

int TypCrypto::advanceKeyFile(TypFileRef &keyFile, TypKeyHeader &header, int32_t nextOffset) const
{
    header.nummessage = nextMessageCount(header.nummessage);
    TypKeyHeader next = header;
    next.offset = nextOffset;
    return PutKeyKeyHeader(next, keyFile);
}

int TypCrypto::Crypt(std::string_view data, std::string &block, TypFileRef &keyFile) const
{
    try {
        block.clear();
        block.reserve(kKeyHeaderSize + data.size());
        block.append(kKeyHeaderSize, ' ').append(data);
    } catch (const std::bad_alloc &) {
        block.clear();
        return kNoMemory;
    }
    const int result = CryptInPlace(block, keyFile);
    if (result != kOk)
        std::fill(block.begin(), block.end(), ' '); // never the clear data where a block was expected
    return result;
}

int TypCrypto::CryptInPlace(std::span<char> block, TypFileRef &keyFile) const
{
    if (block.size() < kKeyHeaderSize)
        return kBadKeyStream;
    return streamUnderHeader(block, keyFile, 0, true, true);
}

int TypCrypto::UnCrypt(std::string_view block, std::string &data) const
{
    data.clear();
    if (block.size() < kKeyHeaderSize)
        return kBlockTooShort;
    TypKeyHeader header = rawKeyHeader(block.data());
    TypUtils::ConvertHeaderForLocalOS(header);
    if (header.KeyVersion != kKeyVersion)
        return kBadKeyVersion;
    // The data is decrypted where it is copied to, in the caller's buffer.
    try {
        data.assign(block.substr(kKeyHeaderSize));
    } catch (const std::bad_alloc &) {
        data.clear();
        return kNoMemory;
    }
    const int result = UnCryptAt(data, header, 0);
    if (result != kOk)
        std::fill(data.begin(), data.end(), ' ');
    return result;
}

int TypCrypto::UnCryptInPlace(std::span<char> block) const
{
    if (block.size() < kKeyHeaderSize)
        return kBlockTooShort;
    TypKeyHeader header = rawKeyHeader(block.data());
    TypUtils::ConvertHeaderForLocalOS(header);
    return UnCryptAt(block.subspan(kKeyHeaderSize), header, 0);
}

int TypCrypto::UnCryptAt(std::span<char> piece, const TypKeyHeader &header, uint64_t position) const
{
    if (header.KeyVersion != kKeyVersion)
        return kBadKeyVersion;
    const std::unique_ptr<TypFileRef> keyFile = m_utils.GetKeyFileRef(header);
    if (!keyFile || keyFile->Exists() != kOk)
        return kKeyFileMissing;
    TypKeyHeader keyHeader;
    return readStream(piece, *keyFile, header.offset, false, true, keyHeader, position);
}

int TypCrypto::GetKeyKeyHeader(TypKeyHeader &header, TypFileRef &keyFile) const
{
    if (const int result = keyFile.OpenDF(TypFileRef::ReadOnly); result != kOk)
        return result;
    CloseOnExit closer(keyFile);
    return readKeyHeader(keyFile, header);
}

int TypCrypto::PutKeyKeyHeader(const TypKeyHeader &header, TypFileRef &keyFile) const
{
    TypKeyHeader onDisk = header;
    TypUtils::ConvertHeaderForLocalOS(onDisk);
    char bytes[kKeyHeaderSize];
    storeRawKeyHeader(onDisk, bytes);

    if (const int result = keyFile.OpenDF(TypFileRef::ReadWrite); result != kOk)
        return result;
    CloseOnExit closer(keyFile);
    if (const int result = keyFile.SetFilePos(0); result != kOk)
        return result;
    return keyFile.Write(bytes, kKeyHeaderSize);
}

int TypCrypto::GetKeyComment(std::string &text, TypFileRef &keyFile) const
{
    const std::string_view eol = m_utils.GetEOLCar();
    text = "Erreur Clef";
    text += eol;
    TypKeyHeader header;
    if (const int result = GetKeyKeyHeader(header, keyFile); result != kOk)
        return result;
    text = KeyComment(header);
    return kOk;
}

std::string TypCrypto::KeyComment(const TypKeyHeader &header) const
{
    std::string text = header.lenname <= 0
                           ? std::string("Erreur Clef")
                           : "$ZELVARON initial, clef v" + m_utils.MyNumToString(header.KeyVersion) + " " +
                                 keyFileName(keyNameField(header, static_cast<std::size_t>(header.lenname)),
                                             header.Year) +
                                 " MID " + m_utils.MyNumToString(header.nummessage);
    text += m_utils.GetEOLCar();
    return text;
}

TypCryptPieces::~TypCryptPieces()
{
    m_file.CloseDF();
}

int TypCryptPieces::Begin(char *header, uint64_t length, const TypKeyHeader *start)
{
    if (const int result = m_file.OpenDF(TypFileRef::ReadOnly); result != kOk)
        return result;
    if (start) {
        m_before = *start;
    } else if (const int result = readKeyHeader(m_file, m_before); result != kOk) {
        return result;
    }
    if (m_before.lenkey <= 0 || m_before.offset < 0 || m_before.offset >= m_before.lenkey)
        return kBadKeyStream;
    m_cursor = m_before.offset;
    m_after = m_before;
    m_after.offset = positionAfter(m_before.lenkey, m_before.offset, length);
    m_after.nummessage = nextMessageCount(m_before.nummessage);
    TypKeyHeader block = m_before;
    block.nummessage = m_after.nummessage;
    TypUtils::ConvertHeaderForLocalOS(block);
    storeRawKeyHeader(block, header);
    return kOk;
}

int TypCryptPieces::Apply(std::span<char> piece)
{
    if (const int result = applyKeyStream(m_file, m_before.lenkey, m_cursor, piece, true); result != kOk)
        return result;
    m_cursor = positionAfter(m_before.lenkey, m_cursor, piece.size());
    return kOk;
}

int TypCryptPieces::Finish()
{
    // The key file was open for reading its stream; its header is written through a handle of its own.
    m_file.CloseDF();
    return m_crypto.PutKeyKeyHeader(m_after, m_file);
}

int TypCrypto::GetCryptedFor(std::string_view block, std::string &name) const
{
    name.clear();
    if (block.size() < kKeyHeaderSize)
        return kBlockTooShort;
    // Name is never byte-swapped, so the header needs no conversion.
    name = keyNameField(rawKeyHeader(block.data()), kKeyNameSize);
    return kOk;
}

} // namespace zelkit
