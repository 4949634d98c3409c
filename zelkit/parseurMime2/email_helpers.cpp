// The small text, checksum and decoding helpers that the message class offers its callers.
#include "email.h"

#include "mailDecoders.h"
#include "textHelpers.h"
#include "typutils.h"

#include <zlib.h>

namespace zelkit::parser {

std::string Email::myTrim(std::string_view text)
{
    return textHelpers::trim(text);
}

int Email::myStrcasecmp(const char *a, const char *b)
{
    return textHelpers::compareNoCase(a, b);
}

int Email::myStrncasecmp(const char *a, const char *b, std::size_t n)
{
    return textHelpers::compareNoCase(a, b, n);
}

const char *Email::myStrcasestr(const char *text, const char *pattern)
{
    return textHelpers::findNoCase(text, pattern);
}

void Email::myFree(char *&block)
{
    textHelpers::freeBlock(block);
}

// The checksum comes from TypUtils::Get_CRC, not from the zlib table below.
uint32_t Email::chksum_crc32(const void *bytes, std::size_t length)
{
    return TypUtils::Get_CRC(bytes, length);
}

const uint32_t *Email::chksum_crc32gentab()
{
    // The static_assert guarantees that zlib's table entries have the size of uint32_t, so the
    // table can be reinterpreted as uint32_t elements.
    static_assert(sizeof(z_crc_t) == sizeof(uint32_t));
    return reinterpret_cast<const uint32_t *>(get_crc_table());
}

// The header decoders forward to the parser functions and return their status unchanged.
int Email::decodeMailHeader(std::string &value)
{
    return parser::decodeMailHeader(value);
}

int Email::convertMailHeader(std::string_view charset, char letter, std::string_view encoded, std::string &decoded)
{
    return parser::convertMailHeader(charset, letter, encoded, decoded);
}

int Email::decodeQuotedPrintable(std::string_view text, std::string &bytes)
{
    // The second argument is always true here; callers cannot choose it.
    return parser::decodeQuotedPrintable(text, true, bytes);
}

int Email::decodeBase64(std::string_view text, std::string &bytes)
{
    return parser::decodeBase64(text, bytes);
}

} // namespace zelkit::parser
