#pragma once

#include "keyheader.h"
#include "typfileref.h"
#include "typutils.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelkit {

// One layer of the network cipher: data XORed with a key file's key stream, behind a copy of the key file's header
// that names the key file and where in its stream the block starts. Encryption advances the key file's position and
// message counter; decryption never writes a key file.
class TypCrypto
{
public:
    explicit TypCrypto(const TypUtils &utils) : m_utils(utils) {}

    // Fills buffer with the key header (file byte order) followed by buffer.size() - 224 key-stream bytes. With
    // advance the stream starts at the key file's offset, and the key file's offset and nummessage are moved on and
    // rewritten; the header in the buffer keeps the old offset and the new nummessage. Without advance the stream
    // starts at startOffset and nothing is written. -8 when the key cannot give a stream from that position.
    int GetLinearKey(std::span<char> buffer, TypFileRef &keyFile, int32_t startOffset, bool advance) const;

    // block := the key header and the data encrypted with the key file; data.size() + 224 bytes.
    int Crypt(std::string_view data, std::string &block, TypFileRef &keyFile) const;
    // The same in place: block holds 224 bytes of room and then the data, which is encrypted where it lies; the
    // key header goes into the room.
    int CryptInPlace(std::span<char> block, TypFileRef &keyFile) const;
    // data := the block decrypted with the key file its header names in the utilities' key folder. On failure data
    // holds blanks, which the caller discards.
    int UnCrypt(std::string_view block, std::string &data) const;
    // The same in place: the bytes after the block's header are decrypted where they lie. On failure they are
    // left in any state, and the caller discards them.
    int UnCryptInPlace(std::span<char> block) const;
    // Decrypts, where it lies, a piece of the payload of the block whose header (host order) is given, the piece
    // starting position bytes into the payload: a long block is decrypted a piece at a time.
    int UnCryptAt(std::span<char> piece, const TypKeyHeader &header, uint64_t position) const;

    // The key file's header in host order.
    int GetKeyKeyHeader(TypKeyHeader &header, TypFileRef &keyFile) const;
    // Writes a host-order header over the key file's header.
    int PutKeyKeyHeader(const TypKeyHeader &header, TypFileRef &keyFile) const;
    // The key comment line, "$ZELVARON initial, clef v1 Master.112 MID 57" and a line end, from the header on disk;
    // "Erreur Clef" and a line end when the header cannot be read or names no key.
    int GetKeyComment(std::string &text, TypFileRef &keyFile) const;
    // The key comment line of a header (host order).
    std::string KeyComment(const TypKeyHeader &header) const;
    // The Name of the key that encrypted a block; -4 for a block shorter than a header.
    int GetCryptedFor(std::string_view block, std::string &name) const;

private:
    // The key stream copied into the buffer after its first 224 bytes, or XORed into them (xorIn), and the key
    // header (file order) in the first 224 bytes.
    int streamUnderHeader(std::span<char> buffer, TypFileRef &keyFile, int32_t startOffset, bool advance,
                          bool xorIn) const;
    // The key stream copied into stream or XORed into it, with the key file's header (host order) it was read
    // under; skip bytes of the stream are passed over first.
    int readStream(std::span<char> stream, TypFileRef &keyFile, int32_t startOffset, bool advance, bool xorIn,
                   TypKeyHeader &header, uint64_t skip = 0) const;
    int advanceKeyFile(TypFileRef &keyFile, TypKeyHeader &header, int32_t nextOffset) const;

    const TypUtils &m_utils;
};

// Encryption of a block a piece at a time, for data that is never held whole. The key file's header is read once
// and stays open for its stream; the key file is advanced past the whole block only by Finish, so a failure on the
// way leaves it as it was.
class TypCryptPieces
{
public:
    TypCryptPieces(const TypCrypto &crypto, TypFileRef &keyFile) : m_crypto(crypto), m_file(keyFile) {}
    ~TypCryptPieces();
    TypCryptPieces(const TypCryptPieces &) = delete;
    TypCryptPieces &operator=(const TypCryptPieces &) = delete;

    // Starts a block of length bytes: header receives the block's header (file byte order), the key file's with the
    // counter after this encryption. start, when given, stands for the key file's header (host order): the header a
    // first encryption with the same key file leaves. -8 when the key cannot give a stream from its offset.
    int Begin(char *header, uint64_t length, const TypKeyHeader *start = nullptr);
    // Encrypts the next bytes of the block where they lie.
    int Apply(std::span<char> piece);
    // Rewrites the key file's header as the whole block leaves it.
    int Finish();

    // The key file's header (host order) before this encryption, and after it.
    const TypKeyHeader &before() const { return m_before; }
    const TypKeyHeader &after() const { return m_after; }

private:
    const TypCrypto &m_crypto;
    TypFileRef &m_file;
    TypKeyHeader m_before{};
    TypKeyHeader m_after{};
    int32_t m_cursor = 0;
};

} // namespace zelkit
