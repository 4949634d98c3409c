#include "crypto.h"

#include "status.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace zelkit {

namespace {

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

// Fills out with the key stream from cursor on, cyclically. The key is read from the file at most once; longer
// streams repeat it in memory.
int readKeyStream(TypFileRef &file, int32_t lenkey, int32_t cursor, std::span<char> out)
{
    const auto keyLength = static_cast<std::size_t>(lenkey);
    const std::size_t first = std::min(keyLength - static_cast<std::size_t>(cursor), out.size());
    if (first == 0)
        return kOk;
    if (const int result = file.SetFilePos(static_cast<int64_t>(kKeyHeaderSize) + cursor); result != kOk)
        return result;
    if (const int result = file.Read(out.data(), first); result != kOk)
        return result;
    if (first == out.size())
        return kOk;

    const std::size_t second = std::min(keyLength, out.size() - first);
    if (const int result = file.SetFilePos(static_cast<int64_t>(kKeyHeaderSize)); result != kOk)
        return result;
    if (const int result = file.Read(out.data() + first, second); result != kOk)
        return result;
    const char *wholeKey = out.data() + first;
    for (std::size_t done = first + second; done < out.size();) {
        const std::size_t count = std::min(keyLength, out.size() - done);
        std::memcpy(out.data() + done, wholeKey, count);
        done += count;
    }
    return kOk;
}

void xorInto(char *target, const char *source, std::size_t count)
{
    auto *out = reinterpret_cast<unsigned char *>(target);
    auto *in = reinterpret_cast<const unsigned char *>(source);
    for (std::size_t i = 0; i < count; ++i)
        out[i] ^= in[i];
}

} // namespace

int TypCrypto::GetLinearKey(std::span<char> buffer, TypFileRef &keyFile, int32_t startOffset, bool advance) const
{
    if (buffer.size() < kKeyHeaderSize)
        return kBadKeyStream;
    TypKeyHeader header;
    if (const int result = readStream(buffer.subspan(kKeyHeaderSize), keyFile, startOffset, advance, header);
        result != kOk)
        return result;
    TypUtils::ConvertHeaderForLocalOS(header);
    storeRawKeyHeader(header, buffer.data());
    return kOk;
}

int TypCrypto::readStream(std::span<char> stream, TypFileRef &keyFile, int32_t startOffset, bool advance,
                          TypKeyHeader &header) const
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
        if (const int result = readKeyStream(keyFile, header.lenkey, cursor, stream); result != kOk)
            return result;
    }
    if (!advance)
        return kOk;
    const auto keyLength = static_cast<std::size_t>(header.lenkey);
    const auto next = static_cast<int32_t>((static_cast<std::size_t>(cursor) + stream.size() % keyLength) % keyLength);
    return advanceKeyFile(keyFile, header, next);
}

int TypCrypto::advanceKeyFile(TypFileRef &keyFile, TypKeyHeader &header, int32_t nextOffset) const
{
    const int64_t count = static_cast<int64_t>(header.nummessage) + 1;
    header.nummessage = count < 0 || count > INT32_MAX ? 0 : static_cast<int32_t>(count);

    TypKeyHeader next = header;
    next.offset = nextOffset;
    return PutKeyKeyHeader(next, keyFile);
}

int TypCrypto::Crypt(std::string_view data, std::string &block, TypFileRef &keyFile) const
{
    try {
        block = m_utils.MyNewPtr(kKeyHeaderSize + data.size());
    } catch (const std::bad_alloc &) {
        block.clear();
        return kNoMemory;
    }
    const int result = GetLinearKey(block, keyFile, 0, true);
    if (result == kOk)
        xorInto(block.data() + kKeyHeaderSize, data.data(), data.size());
    return result;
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

    const std::unique_ptr<TypFileRef> keyFile = m_utils.GetKeyFileRef(header);
    const std::string_view payload = block.substr(kKeyHeaderSize);
    try {
        data = m_utils.MyNewPtr(payload.size());
    } catch (const std::bad_alloc &) {
        return kNoMemory;
    }
    if (!keyFile || keyFile->Exists() != kOk)
        return kKeyFileMissing;
    TypKeyHeader keyHeader;
    const int result = readStream(data, *keyFile, header.offset, false, keyHeader);
    if (result != kOk) {
        std::fill(data.begin(), data.end(), ' ');
        return result;
    }
    xorInto(data.data(), payload.data(), payload.size());
    return kOk;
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
    if (header.lenname <= 0)
        return kOk;
    text = "$ZELVARON initial, clef v" + m_utils.MyNumToString(header.KeyVersion) + " " +
           keyFileName(keyNameField(header, static_cast<std::size_t>(header.lenname)), header.Year) + " MID " +
           m_utils.MyNumToString(header.nummessage);
    text += eol;
    return kOk;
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
