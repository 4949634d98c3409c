/*
 * Converts one text into ISO-8859-1, one output byte per origin character. Callers set a charset
 * with setOrigineCharset and a text with setOrigine, then call convert. They read the result
 * through getConverted, or size a buffer with getConvertedLenght and fill it with
 * getConverted(char *). convertText runs the first three steps on a temporary converter. UTF-8
 * goes through convertCharUT8ToIso8859_1, ISO-8859-2 goes through kIso8859_2, and any other
 * charset copies the bytes.
 */
#include "CharsetConverter.h"

#include "callerBuffer.h"
#include "textHelpers.h"

#include <array>
#include <cstdint>
#include <new>

namespace zelkit::parser {

namespace {

constexpr unsigned char kNoEquivalent = 0xA1;

bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// Replacements of ISO-8859-2 bytes 0xA0-0xFF; 0 keeps the byte. 0xA0, the no-break space, is the same in both.
constexpr std::array<char, 96> kIso8859_2 = {
    0,   'A', '?', 'L', 0,   'L', 'S', 0,   0,   'S', 'S', 'T', 'Z', ' ', 'Z', 'Z', // A0
    0,   'a', '?', '?', 0,   '?', 's', '?', 0,   'S', 'S', 't', 'z', '"', 'z', 'z', // B0
    'R', 'A', 'A', 'A', 'A', 'L', 'C', 'C', 'C', 0,   'E', 0,   'E', 0,   0,   'D', // C0
    0,   0,   'N', 0,   0,   0,   0,   0,   'R', 'U', 0,   'U', 0,   0,   '}', 0,   // D0
    'r', 0,   0,   'a', 0,   'l', 'c', 0,   'c', 0,   'e', 0,   'e', 0,   0,   'd', // E0
    'd', 'n', 'n', 0,   0,   0,   0,   0,   'r', 'u', 0,   'u', 0,   0,   't', '?', // F0
};

} // namespace

int CharsetConverter::setOrigineCharset(CharsetConverterCharset::listeCharset charset)
{
    m_charset = charset;
    return 0;
}

int CharsetConverter::setOrigine(std::string_view text)
{
    try {
        // When there is no NUL, find gives npos and substr keeps the whole text. Emplacing
        // replaces any earlier origin.
        m_origine.emplace(text.substr(0, text.find('\0')));
    } catch (const std::bad_alloc &) {
        return kConverterNoMemory;
    }
    return 0;
}

int CharsetConverter::convert()
{
    if (!m_origine)
        return kConverterNoOrigin;
    try {
        const std::string &origin = *m_origine;
        m_converted.clear();
        m_converted.reserve(origin.size());
        // The UTF-8 case moves the cursor itself past the whole sequence, so it uses continue to
        // skip the single-byte ++cursor below.
        for (std::size_t cursor = 0; cursor < origin.size();) {
            const auto byte = static_cast<unsigned char>(origin[cursor]);
            switch (m_charset) {
            case CharsetConverterCharset::UTF8:
                m_converted += static_cast<char>(convertCharUT8ToIso8859_1(origin, cursor));
                continue;
            case CharsetConverterCharset::ISO8859_2:
                m_converted += static_cast<char>(convertCharISO8859_2ToIso8859_1(byte));
                break;
            default:
                m_converted += static_cast<char>(byte);
                break;
            }
            ++cursor;
        }
    } catch (const std::bad_alloc &) {
        return kConverterNoMemory;
    }
    return 0;
}

int CharsetConverter::convertText(CharsetConverterCharset::listeCharset charset, std::string_view text,
                                  std::string &converted)
{
    CharsetConverter converter;
    converter.setOrigineCharset(charset);
    int status = converter.setOrigine(text);
    if (status == 0)
        status = converter.convert();
    if (status == 0)
        converted = std::move(converter.m_converted);
    return status;
}

unsigned char CharsetConverter::convertCharUT8ToIso8859_1(std::string_view text, std::size_t &cursor)
{
    const auto lead = static_cast<unsigned char>(text[cursor++]);
    // ASCII bytes and stray continuation bytes (0x80–0xBF) pass through one byte at a time.
    if (lead < 0xC0)
        return lead;
    // The continuation bytes are counted whatever the lead byte announces.
    uint32_t continuation[3];
    int count = 0;
    while (count < 3 && cursor < text.size() && isContinuation(static_cast<unsigned char>(text[cursor])))
        continuation[count++] = static_cast<unsigned char>(text[cursor++]);
    uint32_t value;
    switch (count) {
    case 1:
        // The XOR clears the marker bits. For C3 A9: 0x30C0 ^ 0xA9 ^ 0x3080 gives 0xE9.
        value = (uint32_t { lead } << 6) ^ continuation[0] ^ 0x3080;
        break;
    case 2:
        // For E2 82 AC: 0xE2000 ^ 0x2080 ^ 0xAC ^ 0xE2080 gives 0x20AC, which is beyond 0xFF and
        // so becomes 0xA1.
        value = (uint32_t { lead } << 12) ^ (continuation[0] << 6) ^ continuation[1] ^ 0xE2080;
        break;
    // A lead byte with no continuation, or with three, gives 0xA1. Any continuation bytes it has
    // are still consumed.
    default:
        return kNoEquivalent;
    }
    // Values below 0xA0 also become 0xA1, for example C2 80 or an overlong encoding of ASCII.
    return value >= 0xA0 && value <= 0xFF ? static_cast<unsigned char>(value) : kNoEquivalent;
}

unsigned char CharsetConverter::convertCharISO8859_2ToIso8859_1(unsigned char byte)
{
    if (byte < 0xA0)
        return byte;
    // The 96 entries cover 0xA0–0xFF, so index 0 stands for byte 0xA0.
    const char replacement = kIso8859_2[byte - 0xA0];
    return replacement ? static_cast<unsigned char>(replacement) : byte;
}

int CharsetConverter::getConvertedLenght(std::size_t &length) const
{
    length = m_converted.size();
    return 0;
}

int CharsetConverter::getConverted(char *destination) const
{
    return copyToCaller(m_converted, destination, kConverterNoMemory);
}

int CharsetConverter::destroy()
{
    m_origine.reset();
    // Swapping with an empty string releases the capacity, which clear would keep.
    std::string().swap(m_converted);
    return 0;
}

int CharsetConverter::init()
{
    *this = CharsetConverter();
    return 0;
}

void CharsetConverter::myFree(char *&block)
{
    textHelpers::freeBlock(block);
}

} // namespace zelkit::parser
