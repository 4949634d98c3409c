#include "binascii.h"

#include "large_buffer.h"
#include "status.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zelkit {

namespace {

// The network's alphabet. It opens with the sixteen upper-case hexadecimal digits, so that a
// character's value is also its hexadecimal value; stored messages depend on this table.
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
static_assert(sizeof(kAlphabet) == 65);

constexpr std::string_view kBeginMarker = "#BINASCII1#";
constexpr std::string_view kEndMarker = "#ENDBINASCII1#";
constexpr char kLineEnd = '\n';
constexpr size_t kFirstLine = 60;
constexpr size_t kLine = 61;
constexpr size_t kFieldChars = 8;

constexpr unsigned char kNotInAlphabet = 0xFF;

// Character value of every byte, kNotInAlphabet outside the alphabet.
constexpr std::array<unsigned char, 256> makeValues()
{
    std::array<unsigned char, 256> values{};
    for (auto &v : values)
        v = kNotInAlphabet;
    for (unsigned i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    return values;
}
constexpr auto kValues = makeValues();

// The two characters of every 12-bit value, low six bits first: a group is two table entries.
struct PairTable
{
    char pairs[4096][2];
    constexpr PairTable() : pairs{}
    {
        for (unsigned x = 0; x < 4096; ++x) {
            pairs[x][0] = kAlphabet[x & 63];
            pairs[x][1] = kAlphabet[x >> 6];
        }
    }
};
constexpr PairTable kPairs;

// The check word from the XOR of all groups: FFFFFFFF with every byte XORed into its low eight bits.
uint32_t checkWord(uint32_t groupsXor)
{
    return 0xFFFFFFFFu ^ ((groupsXor ^ groupsXor >> 8 ^ groupsXor >> 16) & 0xFF);
}

void writeHexField(uint32_t value, char *out)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = kAlphabet[value & 15];
        value >>= 4;
    }
}

// Encodes whole groups; all receives the XOR of their values, from which the check word comes.
void encodeGroups(const unsigned char *data, size_t groups, char *out, uint32_t &all)
{
    uint32_t x = all;
    for (size_t g = 0; g < groups; ++g, data += 3, out += 4) {
        const uint32_t v = uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2];
        x ^= v;
        std::memcpy(out, kPairs.pairs[v & 0xFFF], 2);
        std::memcpy(out + 2, kPairs.pairs[v >> 12], 2);
    }
    all = x;
}

// Writes the body characters with a line end before the 61st and then before every further 61st.
class BodyWriter
{
public:
    explicit BodyWriter(char *out) : m_out(out) {}

    void write(const char *chars, size_t count)
    {
        while (count > 0) {
            if (m_untilBreak == 0) {
                *m_out++ = kLineEnd;
                m_untilBreak = kLine;
            }
            const size_t k = count < m_untilBreak ? count : m_untilBreak;
            std::memcpy(m_out, chars, k);
            m_out += k;
            chars += k;
            count -= k;
            m_untilBreak -= k;
        }
    }
    char *end() const { return m_out; }

private:
    char *m_out;
    size_t m_untilBreak = kFirstLine;
};

} // namespace

size_t armourLength(size_t size)
{
    const size_t groups = (size + 2) / 3;
    const size_t bodyLength = 4 * groups + 2 * kFieldChars;
    return kBeginMarker.size() + 1 + bodyLength + bodyLength / kLine + 1 + kEndMarker.size() + 1;
}

void BinToASCII(std::string_view bytes, std::string &out)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    const size_t blockLength = armourLength(n);
    const size_t start = out.size();
    if (out.capacity() < start + blockLength)
        reserveLarge(out, start + blockLength);
    out.resize(start + blockLength);
    char *p = out.data() + start;

    std::memcpy(p, kBeginMarker.data(), kBeginMarker.size());
    p += kBeginMarker.size();
    *p++ = kLineEnd;

    BodyWriter body(p);
    char field[kFieldChars];
    writeHexField(static_cast<uint32_t>(n), field);
    body.write(field, kFieldChars);

    // Whole groups go through a small buffer that stays in cache; 3072 bytes make 4096 characters.
    constexpr size_t kChunkGroups = 1024;
    char chunk[kChunkGroups * 4];
    size_t whole = n / 3;
    const unsigned char *src = data;
    uint32_t all = 0;
    while (whole > 0) {
        const size_t g = whole < kChunkGroups ? whole : kChunkGroups;
        encodeGroups(src, g, chunk, all);
        body.write(chunk, 4 * g);
        src += 3 * g;
        whole -= g;
    }
    if (const size_t rest = n % 3; rest > 0) {
        unsigned char last[3] = {0, 0, 0};
        std::memcpy(last, src, rest);
        encodeGroups(last, 1, chunk, all);
        body.write(chunk, 4);
    }

    writeHexField(checkWord(all), field);
    body.write(field, kFieldChars);

    p = body.end();
    *p++ = kLineEnd;
    std::memcpy(p, kEndMarker.data(), kEndMarker.size());
    p += kEndMarker.size();
    *p = kLineEnd;
}

namespace {

// Reads eight kept characters as upper-case hexadecimal; false when one is no hexadecimal digit.
bool readHexField(const unsigned char *values, uint32_t &result)
{
    uint32_t value = 0;
    for (size_t i = 0; i < kFieldChars; ++i) {
        if (values[i] > 15)
            return false;
        value = value << 4 | values[i];
    }
    result = value;
    return true;
}

// Hands out the values of the alphabet characters of a text, in order, skipping every other character.
class KeptReader
{
public:
    explicit KeptReader(std::string_view text) : m_next(text.data()), m_end(text.data() + text.size()) {}

    // Stores up to count values; fewer only at the end of the text.
    size_t take(unsigned char *values, size_t count)
    {
        size_t kept = 0;
        while (kept < count && m_next < m_end) {
            const unsigned char v = kValues[static_cast<unsigned char>(*m_next++)];
            if (v != kNotInAlphabet)
                values[kept++] = v;
        }
        return kept;
    }

    // Decodes count groups into out (3 bytes each); false when the text ends first. groupsXor receives the XOR of
    // their values.
    bool takeGroups(size_t count, unsigned char *out, uint32_t &groupsXor)
    {
        uint32_t all = 0;
        // Local cursors keep the loop in registers.
        const char *next = m_next;
        const char *const end = m_end;
        for (; count > 0; --count, out += 3) {
            uint32_t group;
            const auto value = [](char c) -> uint32_t { return kValues[static_cast<unsigned char>(c)]; };
            // Fast path: four alphabet characters in a row, as everywhere but around a line end.
            uint32_t a, b, c, d;
            if (end - next >= 4 && ((a = value(next[0])) | (b = value(next[1])) | (c = value(next[2]))
                                    | (d = value(next[3]))) < 64) {
                next += 4;
                group = a | b << 6 | c << 12 | d << 18;
            } else {
                m_next = next;
                unsigned char v[4];
                if (take(v, 4) < 4)
                    return false;
                next = m_next;
                group = uint32_t(v[0]) | uint32_t(v[1]) << 6 | uint32_t(v[2]) << 12 | uint32_t(v[3]) << 18;
            }
            all ^= group;
            out[0] = static_cast<unsigned char>(group >> 16);
            out[1] = static_cast<unsigned char>(group >> 8);
            out[2] = static_cast<unsigned char>(group);
        }
        m_next = next;
        groupsXor = all;
        return true;
    }

    // Stores the last count values of what was not taken yet; false when there are fewer.
    bool takeLast(unsigned char *values, size_t count)
    {
        while (count > 0 && m_end > m_next) {
            const unsigned char v = kValues[static_cast<unsigned char>(*--m_end)];
            if (v != kNotInAlphabet)
                values[--count] = v;
        }
        return count == 0;
    }

    // Characters not taken yet: an upper bound of the values still to come.
    size_t left() const { return static_cast<size_t>(m_end - m_next); }

private:
    const char *m_next;
    const char *m_end;
};

} // namespace

int ASCIIToBin(std::string_view text, std::string &data)
{
    data.clear();
    const size_t begin = text.find(kBeginMarker);
    const size_t end = text.find(kEndMarker);
    if (begin == std::string_view::npos || end == std::string_view::npos
        || end < begin + kBeginMarker.size())
        return kNoArmour;
    const std::string_view inside = text.substr(begin + kBeginMarker.size(),
                                                end - begin - kBeginMarker.size());

    KeptReader reader(inside);
    unsigned char field[kFieldChars];
    uint32_t n = 0;
    if (reader.take(field, kFieldChars) < kFieldChars || !readHexField(field, n))
        return kNoArmour;

    // Every byte announced must come from a whole group actually present, before the check field.
    const size_t groups = (size_t(n) + 2) / 3;
    if (groups > reader.left() / 4)
        return kNoArmour;
    reserveLarge(data, 3 * groups);
    data.resize(3 * groups);
    uint32_t groupsXor = 0;
    if (!reader.takeGroups(groups, reinterpret_cast<unsigned char *>(data.data()), groupsXor)) {
        data.clear();
        return kNoArmour;
    }
    // The check word covers the n bytes only, not the filling of the last group.
    for (size_t i = n; i < data.size(); ++i)
        groupsXor ^= static_cast<unsigned char>(data[i]);
    if (!reader.takeLast(field, kFieldChars)) {
        data.clear();
        return kNoArmour;
    }
    data.resize(n);

    uint32_t check = 0;
    if (!readHexField(field, check) || check != checkWord(groupsXor))
        return kBadCheckWord;
    return kOk;
}

} // namespace zelkit
