#pragma once

#include "mailDecoderCodes.h"

#include <string>
#include <string_view>

// The parser's decoders of transfer encodings and of RFC 2047 encoded words in header values. Bodies and words are
// decoded to bytes; words in UTF-8 or ISO-8859-2 are then brought to ISO-8859-1, like the parser's texts.
namespace zelkit::parser {

// Quoted-printable; with underscoreIsBlank (the Q encoding of header words) every "_" is a blank.
std::string decodeQuotedPrintable(std::string_view text, bool underscoreIsBlank = false);

// Base64 up to the first "=": bytes outside the alphabet are skipped, a final group of two or three characters
// gives one or two bytes.
std::string decodeBase64(std::string_view text);

// The two decoders as the parser classes offer them, the bytes into bytes: quoted-printable always gives 0 (no
// bytes when memory fails); Base64 gives -202 for a null text or when memory fails.
int decodeQuotedPrintable(std::string_view text, bool underscoreIsBlank, std::string &bytes);
int decodeBase64(std::string_view text, std::string &bytes);

// One encoded word: letter B or b (Base64) or Q or q, then the charset's conversion (a leading part of "UTF-8",
// the empty name included, is UTF-8; of "ISO-8859-2" is ISO-8859-2; anything else stays as decoded). 0, -1 for
// another letter (decoded then empty), -9 when memory fails.
int convertMailHeader(std::string_view charset, char letter, std::string_view encoded, std::string &decoded);

// Decodes the encoded words of a header value in place. -1 when a word has no end, -9 when memory fails: the
// value is then unchanged.
int decodeMailHeader(std::string &value);

} // namespace zelkit::parser
