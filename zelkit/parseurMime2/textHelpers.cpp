/*
 * Case-insensitive comparison and search over ASCII letters, plus trimming and freeing; orEmpty
 * makes every null text read as the empty one. The unbounded compareNoCase is the n-byte form with
 * the largest size_t as its limit.
 */
#include "textHelpers.h"

#include "headerBlock.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zelkit::parser::textHelpers {

namespace {

int asciiUpper(char byte)
{
    const auto code = static_cast<unsigned char>(byte);
    // Only a to z are folded, and bytes at or above 0x80 stay as their unsigned values.
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

const char *orEmpty(const char *text)
{
    return text ? text : "";
}

} // namespace

std::string trim(std::string_view text)
{
    return std::string(trimBlanks(text));
}

int compareNoCase(const char *a, const char *b)
{
    return compareNoCase(a, b, std::numeric_limits<std::size_t>::max());
}

int compareNoCase(const char *a, const char *b, std::size_t n)
{
    a = orEmpty(a);
    b = orEmpty(b);
    for (std::size_t i = 0; i < n; ++i) {
        const int left = asciiUpper(a[i]);
        const int right = asciiUpper(b[i]);
        // A difference or a NUL in both stops the scan, so a shorter text sorts first: "ab"
        // against "abc" gives 0 - 'C', a negative result.
        if (left != right || left == 0)
            return left - right;
    }
    return 0;
}

const char *findNoCase(const char *text, const char *pattern)
{
    text = orEmpty(text);
    const std::string_view haystack = text;
    const std::string_view needle = orEmpty(pattern);
    const auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return asciiUpper(a) == asciiUpper(b); });
    // An empty pattern matches at the start of text and never gives nullptr.
    if (found == haystack.end() && !needle.empty())
        return nullptr;
    return text + (found - haystack.begin());
}

void freeBlock(char *&block)
{
    std::free(block);
    block = nullptr;
}

} // namespace zelkit::parser::textHelpers
