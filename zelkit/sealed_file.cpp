/*
 * Opens a file wrapped in two key layers and decrypts any stretch of its data on demand. Open
 * reads the outer header and removes the outer layer from the inner header. It then runs the inner
 * key stream over no bytes, so that the stream's errors show up as a refusal. Read relies on the
 * headers and data length that Open stored.
 */
#include "sealed_file.h"

#include "progress.h"
#include "status.h"
#include "wholefile.h"

namespace zelkit {

SealedFileReader::SealedFileReader(std::string_view keyFolder, bool verbose)
    : m_crypto(m_utils), m_verbose(verbose)
{
    m_utils.SetKeyFolderPath(std::string(keyFolder));
}

SealedFileReader::Opened SealedFileReader::Open(const std::string &path, int64_t maxLength)
{
    m_file.emplace(path);
    if (!isRegularFile(path) || m_file->OpenDF(TypFileRef::ReadOnly) != kOk)
        return Opened::Missing;
    int64_t length = 0;
    if (m_file->GetLength(length) != kOk)
        return Opened::Unreadable;
    if (length > maxLength)
        return Opened::TooLong;
    // Keeps the code for refusal() and yields Refused, so every refusal path records its reason.
    const auto refuse = [this](int code) {
        m_refusal = code;
        return Opened::Refused;
    };
    // Both headers as a whole decryption meets them: the outer one, then the inner one under the outer layer.
    char headers[2 * kKeyHeaderSize];
    if (length < static_cast<int64_t>(kKeyHeaderSize))
        return refuse(kBlockTooShort);
    if (m_file->SetFilePos(0) != kOk || m_file->Read(headers, kKeyHeaderSize) != kOk)
        return Opened::Unreadable;
    m_outer = rawKeyHeader(headers);
    TypUtils::ConvertHeaderForLocalOS(m_outer);
    // With fewer bytes than two headers, the outer stream still runs over an empty span, so an
    // outer key error is reported before the too-short refusal.
    const bool innerWhole = length >= static_cast<int64_t>(2 * kKeyHeaderSize);
    const std::span<char> inner(headers + kKeyHeaderSize, innerWhole ? kKeyHeaderSize : 0);
    if (!inner.empty() && m_file->Read(inner.data(), inner.size()) != kOk)
        return Opened::Unreadable;
    if (const int result = m_crypto.UnCryptAt(inner, m_outer, 0); result != kOk)
        return refuse(result);
    say(m_verbose, "UnCrypt datalen2: %d\n", static_cast<int>(length - static_cast<int64_t>(kKeyHeaderSize)));
    if (!innerWhole)
        return refuse(kBlockTooShort);
    m_inner = rawKeyHeader(inner.data());
    TypUtils::ConvertHeaderForLocalOS(m_inner);
    // With H-byte headers, a file of 2H + 10 bytes holds 10 data bytes.
    m_dataLength = static_cast<uint64_t>(length) - 2 * kKeyHeaderSize;
    if (const int result = m_crypto.UnCryptAt({}, m_inner, 0); result != kOk)
        return refuse(result);
    say(m_verbose, "UnCrypt datalen: %d\n", static_cast<int>(m_dataLength));
    return Opened::Ok;
}

int SealedFileReader::Read(uint64_t position, std::span<char> out)
{
    // Neither comparison can overflow. With 10 data bytes, position 8 accepts at most 2 bytes and
    // position 10 only an empty span.
    if (position > m_dataLength || out.size() > m_dataLength - position)
        return kFileError;
    if (const int result = m_file->SetFilePos(static_cast<int64_t>(2 * kKeyHeaderSize + position)); result != kOk)
        return result;
    if (const int result = m_file->Read(out.data(), out.size()); result != kOk)
        return result;
    // The outer layer also covers the inner header, so data byte p sits at outer offset header + p
    // but at inner offset p; the outer layer comes off first.
    if (const int result = m_crypto.UnCryptAt(out, m_outer, kKeyHeaderSize + position); result != kOk)
        return result;
    return m_crypto.UnCryptAt(out, m_inner, position);
}

} // namespace zelkit
