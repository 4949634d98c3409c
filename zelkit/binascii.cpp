#include "binascii.h"

#include "large_buffer.h"
#include "status.h"

#include <algorithm>
#include <array>
#include <cstddef>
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

// Groups are encoded through a small buffer that stays in cache: 3072 bytes make 4096 characters.
constexpr size_t kChunkGroups = 1024;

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

uint32_t valueOf(char c)
{
    return kValues[static_cast<unsigned char>(c)];
}

} // namespace

size_t armourLength(size_t size)
{
    const size_t groups = (size + 2) / 3;
    const size_t bodyLength = 4 * groups + 2 * kFieldChars;
    return kBeginMarker.size() + 1 + bodyLength + bodyLength / kLine + 1 + kEndMarker.size() + 1;
}

// The encoder.

ArmourEncoder::ArmourEncoder(size_t size) : m_size(size), m_untilBreak(kFirstLine) {}

void ArmourEncoder::start(std::string &out)
{
    m_started = true;
    out.append(kBeginMarker).push_back(kLineEnd);
    char field[kFieldChars];
    writeHexField(static_cast<uint32_t>(m_size), field);
    writeBody(field, kFieldChars, out);
}

void ArmourEncoder::writeBody(const char *chars, size_t count, std::string &out)
{
    // The line ends go in on the way through a buffer of its own, which then goes out in one piece.
    char stage[kChunkGroups * 4 + kChunkGroups * 4 / kLine + 2];
    while (count > 0) {
        char *p = stage;
        const char *const stageEnd = stage + sizeof stage;
        while (count > 0 && stageEnd - p > static_cast<std::ptrdiff_t>(kLine)) {
            if (m_untilBreak == 0) {
                *p++ = kLineEnd;
                m_untilBreak = kLine;
            }
            const size_t k = count < m_untilBreak ? count : m_untilBreak;
            std::memcpy(p, chars, k);
            p += k;
            chars += k;
            count -= k;
            m_untilBreak -= k;
        }
        out.append(stage, static_cast<size_t>(p - stage));
    }
}

void ArmourEncoder::add(std::string_view bytes, std::string &out)
{
    if (!m_started)
        start(out);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t n = bytes.size();
    char chunk[kChunkGroups * 4];
    if (m_carried > 0) {
        const size_t k = std::min(3 - m_carried, n);
        std::memcpy(m_carry + m_carried, data, k);
        m_carried += k;
        data += k;
        n -= k;
        if (m_carried < 3)
            return;
        encodeGroups(m_carry, 1, chunk, m_groupsXor);
        writeBody(chunk, 4, out);
        m_carried = 0;
    }
    for (size_t whole = n / 3; whole > 0;) {
        const size_t g = whole < kChunkGroups ? whole : kChunkGroups;
        encodeGroups(data, g, chunk, m_groupsXor);
        writeBody(chunk, 4 * g, out);
        data += 3 * g;
        whole -= g;
    }
    m_carried = n % 3;
    std::memcpy(m_carry, data, m_carried);
}

void ArmourEncoder::finish(std::string &out)
{
    if (!m_started)
        start(out);
    if (m_carried > 0) {
        // A last group of one or two bytes is completed with zero bytes.
        std::memset(m_carry + m_carried, 0, 3 - m_carried);
        char chars[4];
        encodeGroups(m_carry, 1, chars, m_groupsXor);
        writeBody(chars, 4, out);
        m_carried = 0;
    }
    char field[kFieldChars];
    writeHexField(checkWord(m_groupsXor), field);
    writeBody(field, kFieldChars, out);
    out.push_back(kLineEnd);
    out.append(kEndMarker).push_back(kLineEnd);
}

void BinToASCII(std::string_view bytes, std::string &out)
{
    const size_t needed = out.size() + armourLength(bytes.size());
    if (out.capacity() < needed)
        reserveLarge(out, needed);
    ArmourEncoder encoder(bytes.size());
    encoder.add(bytes, out);
    encoder.finish(out);
}

// The decoder.

size_t ArmourDecoder::decode(std::string_view text, bool last, std::string &out)
{
    size_t pos = 0;
    while (m_state != State::Finished) {
        if (m_state == State::Seeking) {
            const size_t begin = text.find(kBeginMarker);
            // The body is read from the begin marker's closing '#': an end marker starting there or before it
            // puts the markers out of order.
            const size_t bodyStart = begin == std::string_view::npos ? text.size() : begin + kBeginMarker.size() - 1;
            const size_t end = text.substr(0, bodyStart + kEndMarker.size() - 1).find(kEndMarker);
            if (end != std::string_view::npos && end < bodyStart) {
                finish(kNoArmour);
                break;
            }
            if (begin == std::string_view::npos) {
                if (last) {
                    finish(kNoArmour);
                    break;
                }
                // The last characters may begin a marker: they are read again with the next piece.
                return text.size() > kEndMarker.size() - 1 ? text.size() - (kEndMarker.size() - 1) : 0;
            }
            pos = bodyStart;
            m_state = State::Length;
            continue;
        }
        // The body up to the next '#', which is no alphabet character and may open the end marker.
        const char *const base = text.data();
        const auto *hash = static_cast<const char *>(std::memchr(base + pos, '#', text.size() - pos));
        const size_t stop = hash ? static_cast<size_t>(hash - base) : text.size();
        takeBody(base + pos, base + stop, out);
        pos = stop;
        if (m_state == State::Finished)
            break;
        if (!hash) {
            if (!last)
                return text.size();
            finish(kNoArmour);
            break;
        }
        if (text.size() - pos < kEndMarker.size() && !last)
            return pos;
        if (text.substr(pos, kEndMarker.size()) == kEndMarker) {
            endOfBody();
            break;
        }
        ++pos;
    }
    return text.size();
}

void ArmourDecoder::takeBody(const char *next, const char *end, std::string &out)
{
    while (next < end) {
        if (m_state == State::Groups) {
            next = takeGroups(next, end, out);
            continue;
        }
        const uint32_t v = valueOf(*next++);
        if (v == kNotInAlphabet)
            continue;
        if (m_state == State::Tail) {
            // Only the last eight count: they are the check field.
            m_kept[m_tailCount++ % kFieldChars] = static_cast<unsigned char>(v);
            continue;
        }
        m_kept[m_keptCount++] = static_cast<unsigned char>(v);
        if (m_keptCount < kFieldChars)
            continue;
        uint32_t n = 0;
        if (!readHexField(m_kept, n)) {
            finish(kNoArmour);
            return;
        }
        m_keptCount = 0;
        m_groupsLeft = (size_t(n) + 2) / 3;
        m_lastGroupBytes = n - 3 * (m_groupsLeft > 0 ? m_groupsLeft - 1 : 0);
        m_state = m_groupsLeft > 0 ? State::Groups : State::Tail;
    }
}

const char *ArmourDecoder::takeGroups(const char *next, const char *const end, std::string &out)
{
    unsigned char stage[3 * kChunkGroups];
    unsigned char *p = stage;
    uint32_t all = m_groupsXor;
    size_t left = m_groupsLeft;
    while (left > 0 && next < end) {
        uint32_t group;
        uint32_t a, b, c, d;
        // Fast path: four alphabet characters in a row, as everywhere but around a line end.
        if (m_keptCount == 0 && end - next >= 4 &&
            ((a = valueOf(next[0])) | (b = valueOf(next[1])) | (c = valueOf(next[2])) | (d = valueOf(next[3]))) < 64) {
            next += 4;
            group = a | b << 6 | c << 12 | d << 18;
        } else {
            const uint32_t v = valueOf(*next++);
            if (v == kNotInAlphabet)
                continue;
            m_kept[m_keptCount++] = static_cast<unsigned char>(v);
            if (m_keptCount < 4)
                continue;
            m_keptCount = 0;
            group = uint32_t(m_kept[0]) | uint32_t(m_kept[1]) << 6 | uint32_t(m_kept[2]) << 12 |
                    uint32_t(m_kept[3]) << 18;
        }
        all ^= group;
        p[0] = static_cast<unsigned char>(group >> 16);
        p[1] = static_cast<unsigned char>(group >> 8);
        p[2] = static_cast<unsigned char>(group);
        if (--left == 0) {
            // The filling of the last group is dropped, and the check word covers the announced bytes only.
            for (size_t i = m_lastGroupBytes; i < 3; ++i)
                all ^= p[i];
            p += m_lastGroupBytes;
        } else {
            p += 3;
        }
        if (p == stage + sizeof stage) {
            out.append(reinterpret_cast<const char *>(stage), sizeof stage);
            p = stage;
        }
    }
    out.append(reinterpret_cast<const char *>(stage), static_cast<size_t>(p - stage));
    m_groupsXor = all;
    m_groupsLeft = left;
    if (left == 0)
        m_state = State::Tail;
    return next;
}

void ArmourDecoder::endOfBody()
{
    if (m_state != State::Tail || m_tailCount < kFieldChars) {
        finish(kNoArmour);
        return;
    }
    unsigned char field[kFieldChars];
    for (size_t i = 0; i < kFieldChars; ++i)
        field[i] = m_kept[(m_tailCount + i) % kFieldChars];
    uint32_t check = 0;
    finish(readHexField(field, check) && check == checkWord(m_groupsXor) ? kOk : kBadCheckWord);
}

void ArmourDecoder::finish(int status)
{
    m_state = State::Finished;
    m_status = status;
}

int ASCIIToBin(std::string_view text, std::string &data)
{
    data.clear();
    // Four characters give three bytes: room for the most the text can hold, of which only what is used is touched.
    reserveLarge(data, text.size() / 4 * 3 + 3);
    ArmourDecoder decoder;
    decoder.decode(text, true, data);
    if (decoder.status() == kNoArmour)
        data.clear();
    return decoder.status();
}

} // namespace zelkit
