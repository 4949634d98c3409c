#include "mimeTransferDecoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zelkit::mime {

namespace {

constexpr uint8_t kSkip = 0x80;
constexpr uint8_t kPad = 0x81;

constexpr std::array<uint8_t, 256> makeBase64Table()
{
    std::array<uint8_t, 256> table {};
    table.fill(kSkip);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(alphabet[i])] = i;
    table['='] = kPad;
    return table;
}

constexpr std::array<uint8_t, 256> kBase64 = makeBase64Table();

// The same values placed at their bit position in a group of four characters, so that a group is the sum of four
// lookups; a character outside the alphabet sets a bit that no sum of valid ones reaches.
constexpr uint32_t kNotInGroup = 1u << 24;

constexpr std::array<uint32_t, 256> makeGroupTable(int shift)
{
    std::array<uint32_t, 256> table {};
    for (int c = 0; c < 256; ++c)
        table[c] = kBase64[c] < 64 ? uint32_t { kBase64[c] } << shift : kNotInGroup;
    return table;
}

constexpr std::array<uint32_t, 256> kGroup0 = makeGroupTable(18);
constexpr std::array<uint32_t, 256> kGroup1 = makeGroupTable(12);
constexpr std::array<uint32_t, 256> kGroup2 = makeGroupTable(6);
constexpr std::array<uint32_t, 256> kGroup3 = makeGroupTable(0);

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Encoded bytes taken at a time by the piecewise decoders.
constexpr size_t kPieceSize = 256 * 1024;

// Base64 read in any number of pieces: a group of four characters may span two of them.
class Base64Decoder {
public:
    // Room that decoding a piece of n characters needs at most: the group left open by the last piece, and one byte
    // beyond the last, which the fast path stores and then drops.
    static size_t room(size_t n) { return n / 4 * 3 + 6; }

    // Decodes the piece into out, which has room(piece.size()); the number of bytes written.
    size_t decode(std::string_view piece, uint8_t *out);
    // What the last group holds, once the text has ended.
    size_t finish(uint8_t *out);

private:
    uint32_t m_bits = 0;
    int m_count = 0;
};

size_t Base64Decoder::decode(std::string_view piece, uint8_t *out)
{
    uint8_t *o = out;
    const auto *p = reinterpret_cast<const uint8_t *>(piece.data());
    const auto *end = p + piece.size();
    uint32_t bits = m_bits;
    int count = m_count;
    while (p < end) {
        // Fast path: whole groups of four alphabet characters (the bulk of any body, up to each line end).
        if (count == 0) {
            while (end - p >= 4) {
                const uint32_t v = kGroup0[p[0]] | kGroup1[p[1]] | kGroup2[p[2]] | kGroup3[p[3]];
                if (v >= kNotInGroup)
                    break;
                // Four bytes stored, three kept: the output has room for the extra one.
                const uint32_t bigEndian = __builtin_bswap32(v << 8);
                std::memcpy(o, &bigEndian, 4);
                o += 3;
                p += 4;
            }
            if (p == end)
                break;
        }
        const uint8_t v = kBase64[*p++];
        if (v == kSkip)
            continue;
        if (v == kPad) {
            // Padding closes the group: flush what it holds (handled below) and start afresh.
            if (count >= 2) {
                bits <<= 6 * (4 - count);
                *o++ = static_cast<uint8_t>(bits >> 16);
                if (count == 3)
                    *o++ = static_cast<uint8_t>(bits >> 8);
            }
            bits = 0;
            count = 0;
            continue;
        }
        bits = bits << 6 | v;
        if (++count == 4) {
            *o++ = static_cast<uint8_t>(bits >> 16);
            *o++ = static_cast<uint8_t>(bits >> 8);
            *o++ = static_cast<uint8_t>(bits);
            bits = 0;
            count = 0;
        }
    }
    m_bits = bits;
    m_count = count;
    return static_cast<size_t>(o - out);
}

size_t Base64Decoder::finish(uint8_t *out)
{
    uint8_t *o = out;
    if (m_count >= 2) {
        const uint32_t bits = m_bits << 6 * (4 - m_count);
        *o++ = static_cast<uint8_t>(bits >> 16);
        if (m_count == 3)
            *o++ = static_cast<uint8_t>(bits >> 8);
    }
    m_bits = 0;
    m_count = 0;
    return static_cast<size_t>(o - out);
}

// Where a quoted-printable text may be cut so that both sides decode as the whole does: no escape ("=" and the
// two bytes after it) spans the cut. At or after from; the end of the text when there is no such place.
size_t quotedPrintableCut(std::string_view encoded, size_t from)
{
    for (size_t cut = std::max<size_t>(from, 2); cut < encoded.size(); ++cut)
        if (encoded[cut - 1] != '=' && encoded[cut - 2] != '=')
            return cut;
    return encoded.size();
}

} // namespace

std::string Decode64(std::string_view encoded)
{
    std::string out(Base64Decoder::room(encoded.size()), '\0');
    auto *o = reinterpret_cast<uint8_t *>(out.data());
    Base64Decoder decoder;
    size_t length = decoder.decode(encoded, o);
    length += decoder.finish(o + length);
    out.resize(length);
    return out;
}

bool Decode64To(std::string_view encoded, const ByteSink &sink)
{
    std::string buffer(Base64Decoder::room(kPieceSize), '\0');
    auto *o = reinterpret_cast<uint8_t *>(buffer.data());
    Base64Decoder decoder;
    for (size_t pos = 0; pos < encoded.size(); pos += kPieceSize) {
        const size_t length = decoder.decode(encoded.substr(pos, kPieceSize), o);
        if (length > 0 && !sink(std::string_view(buffer).substr(0, length)))
            return false;
    }
    const size_t length = decoder.finish(o);
    return length == 0 || sink(std::string_view(buffer).substr(0, length));
}

bool Convert7bitsToWinTo(std::string_view encoded, const ByteSink &sink)
{
    for (size_t pos = 0; pos < encoded.size();) {
        const size_t cut = quotedPrintableCut(encoded, pos + kPieceSize);
        const std::string piece = Convert7bitsToWin(encoded.substr(pos, cut - pos));
        if (!piece.empty() && !sink(piece))
            return false;
        pos = cut;
    }
    return true;
}

std::string Convert7bitsToWin(std::string_view encoded, bool qWord)
{
    std::string out;
    out.reserve(encoded.size());
    size_t pos = 0;
    while (pos < encoded.size()) {
        const void *eq = std::memchr(encoded.data() + pos, '=', encoded.size() - pos);
        const size_t stop = eq ? static_cast<size_t>(static_cast<const char *>(eq) - encoded.data()) : encoded.size();
        const size_t runStart = out.size();
        out.append(encoded, pos, stop - pos);
        if (qWord)
            for (size_t i = runStart; i < out.size(); ++i)
                if (out[i] == '_')
                    out[i] = ' ';
        if (stop == encoded.size())
            break;
        pos = stop + 1;
        if (pos == encoded.size())
            break; // an escape cut by the end is dropped
        const char next = encoded[pos];
        if (next == '\r' || next == '\n') {
            // Soft line break: "=" CR LF, "=" LF or "=" CR.
            pos += (next == '\r' && pos + 1 < encoded.size() && encoded[pos + 1] == '\n') ? 2 : 1;
        } else if (next == '=') {
            out += '='; // "==" from broken encoders
            ++pos;
        } else if (pos + 1 < encoded.size() && hexValue(next) >= 0 && hexValue(encoded[pos + 1]) >= 0) {
            out += static_cast<char>(hexValue(next) << 4 | hexValue(encoded[pos + 1]));
            pos += 2;
        } else {
            out += '='; // malformed escape: kept as text
        }
    }
    return out;
}

} // namespace zelkit::mime
