// The small text and checksum helpers that the message class offers its callers.
#include "email.h"

#include "typutils.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <zlib.h>

namespace zelkit::parser {

namespace {

int asciiUpper(char byte)
{
    const auto code = static_cast<unsigned char>(byte);
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

const char *orEmpty(const char *text)
{
    return text ? text : "";
}

} // namespace

std::string Email::myTrim(std::string_view text)
{
    return std::string(trimBlanks(text));
}

int Email::myStrcasecmp(const char *a, const char *b)
{
    return myStrncasecmp(a, b, std::numeric_limits<std::size_t>::max());
}

int Email::myStrncasecmp(const char *a, const char *b, std::size_t n)
{
    a = orEmpty(a);
    b = orEmpty(b);
    for (std::size_t i = 0; i < n; ++i) {
        const int left = asciiUpper(a[i]);
        const int right = asciiUpper(b[i]);
        if (left != right || left == 0)
            return left - right;
    }
    return 0;
}

const char *Email::myStrcasestr(const char *text, const char *pattern)
{
    text = orEmpty(text);
    const std::string_view haystack = text;
    const std::string_view needle = orEmpty(pattern);
    const auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return asciiUpper(a) == asciiUpper(b); });
    if (found == haystack.end() && !needle.empty())
        return nullptr;
    return text + (found - haystack.begin());
}

void Email::myFree(char *&block)
{
    std::free(block);
    block = nullptr;
}

uint32_t Email::chksum_crc32(const void *bytes, std::size_t length)
{
    return TypUtils::Get_CRC(bytes, length);
}

const uint32_t *Email::chksum_crc32gentab()
{
    static_assert(sizeof(z_crc_t) == sizeof(uint32_t));
    return reinterpret_cast<const uint32_t *>(get_crc_table());
}

} // namespace zelkit::parser
