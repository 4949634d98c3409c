/*
 * Converts text between UTF-8, Windows-1252 and other charsets for the MIME splitter. A strict
 * UTF-8 decoder, decodeOne, serves both the validity check and the downward conversion. That
 * conversion turns each code point into one Windows-1252 byte, a plain-text substitute or "?". The
 * upward path maps Western bytes through the 0x80-0x9F table, and any other charset goes through
 * iconv into UTF-8, which textToWindows1252 then brings down again. Only constant tables are
 * shared between calls.
 */
#include "mimeCharsets.h"

#include "mimeText.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace zelkit::mime {

namespace {

// Code points of the bytes 0x80-0x9F in Windows-1252; the unassigned ones keep their ISO-8859-1 value.
constexpr std::array<char32_t, 32> kHighControls = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

constexpr char kReplacement = '?';

// Signs of medical texts that Windows-1252 lacks, written as their usual plain forms: "≥ 7 mmol/l" must not be
// stored as "? 7 mmol/l", nor "μg" as "?g".
struct Substitute {
    char32_t cp;
    const char *text;
};
constexpr Substitute kSubstitutes[] = { { 0x2264, "<=" }, { 0x2265, ">=" }, { 0x2260, "<>" }, { 0x2248, "~" },
    { 0x2212, "-" }, { 0x2010, "-" }, { 0x2011, "-" }, { 0x2012, "-" }, { 0x2192, "->" }, { 0x2190, "<-" },
    { 0x2194, "<->" }, { 0x21D2, "=>" }, { 0x03BC, "\xB5" }, { 0x2009, " " }, { 0x2002, " " }, { 0x2003, " " },
    { 0x202F, "\xA0" }, { 0x2032, "'" }, { 0x2033, "\"" }, { 0x2215, "/" }, { 0x2044, "/" } };

// Writes one code point as Windows-1252. ASCII and U+00A0-U+00FF are the same byte, a code point
// found in kHighControls becomes 0x80 plus its index (U+20AC at index 0 becomes 0x80), and then
// the substitutes are tried before "?".
void appendWindows1252(std::string &out, char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out += static_cast<char>(cp);
        return;
    }
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == cp && cp > 0xFF) {
            out += static_cast<char>(0x80 + i);
            return;
        }
    for (const Substitute &substitute : kSubstitutes)
        if (substitute.cp == cp) {
            out += substitute.text;
            return;
        }
    out += kReplacement;
}

bool isContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// One decoding step: the code point (U+FFFD when ill-formed), the number of bytes taken (at least
// one) and whether the sequence was well-formed.
struct Decoded {
    char32_t cp;
    size_t length;
    bool valid;
};

// Decodes the UTF-8 sequence at pos; an ill-formed one takes its longest valid beginning (at least one byte).
Decoded decodeOne(std::string_view s, size_t pos)
{
    const auto lead = static_cast<uint8_t>(s[pos]);
    size_t length;
    char32_t cp;
    uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead < 0x80) {
        return { lead, 1, true };
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        // E0 needs A0-BF to rule out overlong forms and ED allows only 80-9F to rule out
        // surrogates; likewise F0 needs 90 or more and F4 stops at 8F, so nothing passes U+10FFFF.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        // Continuation bytes, C0, C1 and F5-FF cannot start a sequence and are consumed one at a
        // time.
        return { 0xFFFD, 1, false };
    }
    // Example: E2 82 AC gives 0x02, then 0x02<<6|0x02 = 0x82, then 0x82<<6|0x2C = 0x20AC. A
    // sequence cut by the end or by a bad byte reports only the i bytes read so far, so the bad
    // byte is read again as a new lead.
    for (size_t i = 1; i < length; ++i) {
        if (pos + i >= s.size())
            return { 0xFFFD, i, false };
        const auto b = static_cast<uint8_t>(s[pos + i]);
        if (i == 1 ? (b < low || b > high) : !isContinuation(b))
            return { 0xFFFD, i, false };
        cp = cp << 6 | (b & 0x3F);
    }
    return { cp, length, true };
}

// Charsets whose bytes are already what the stored files hold (Windows-1252 and its subsets), by their usual names.
bool isWestern(std::string_view charset)
{
    static constexpr std::string_view kNames[] = { "", "us-ascii", "ascii", "iso-8859-1", "iso8859-1", "iso_8859-1",
        "latin1", "latin-1", "l1", "windows-1252", "cp1252" };
    for (const std::string_view name : kNames)
        if (equalsNoCase(charset, name))
            return true;
    return false;
}

bool isUtf8Name(std::string_view charset)
{
    return equalsNoCase(charset, "utf-8") || equalsNoCase(charset, "utf8");
}

// Any other charset through the C library's converter; each byte it cannot read gives U+FFFD.
std::optional<std::string> viaIconv(std::string_view bytes, const std::string &charset)
{
    // A charset that iconv does not know fails here, and callers take this as an unknown charset.
    const iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() * 2);
    char buffer[4096];
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    // Output goes through a 4096-byte buffer, and E2BIG only means the buffer filled, so the loop
    // drains it and calls again. Any other error gives U+FFFD, skips one input byte and resets the
    // converter's shift state.
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            appendUtf8(out, 0xFFFD);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // The final call with no input flushes any pending shift sequence.
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    iconv_close(cd);
    return out;
}

} // namespace

// Example: U+00E9 takes the two-byte branch, giving 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
// reference() in the HTML reader replaces surrogates and values above U+10FFFF with U+FFFD before
// calling.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// iconv is reached only for names outside the two lists, and its iconv_open failure is what gives
// no value.
std::optional<std::string> charsetToUtf8(std::string_view bytes, std::string_view charset)
{
    if (isUtf8Name(charset))
        return std::string(bytes);
    if (isWestern(charset))
        return windows1252ToUtf8(bytes);
    return viaIconv(bytes, std::string(charset));
}

// The Western check comes first, so those bytes return unchanged.
std::string textToWindows1252(std::string_view bytes, std::string_view charset)
{
    if (isWestern(charset))
        return std::string(bytes);
    if (isUtf8Name(charset))
        return BrevanneConvertUTF8ToPC(bytes);
    const std::optional<std::string> utf8 = viaIconv(bytes, std::string(charset));
    return utf8 ? BrevanneConvertUTF8ToPC(*utf8) : std::string(bytes);
}

std::string BrevanneConvertUTF8ToPC(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        // ASCII bytes are copied without decoding. Example: C3 28 gives "?" for C3, whose second
        // byte is out of range so only one byte is consumed, and then "(".
        if (static_cast<uint8_t>(utf8[pos]) < 0x80) {
            out += utf8[pos++];
            continue;
        }
        const Decoded d = decodeOne(utf8, pos);
        pos += d.length;
        if (d.valid)
            appendWindows1252(out, d.cp);
        else
            out += kReplacement;
    }
    return out;
}

// Empty input counts as valid, and the first ill-formed sequence ends the check.
bool isValidUtf8(std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size()) {
        const Decoded d = decodeOne(bytes, pos);
        if (!d.valid)
            return false;
        pos += d.length;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // Bytes 0x80-0x9F go through the table, so 0x80 becomes U+20AC and then E2 82 AC; every
        // other byte is its own code point.
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char32_t { b });
    }
    return out;
}

} // namespace zelkit::mime
