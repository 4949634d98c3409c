#pragma once

#include <string>
#include <string_view>

// The parser's decoders of transfer encodings and of RFC 2047 encoded words in header values. Bodies and words are
// decoded to bytes; words in UTF-8 or ISO-8859-2 are then brought to ISO-8859-1, like the parser's texts.
namespace zelkit::parser {

// Results of convertMailHeader and decodeMailHeader.
constexpr int kUnknownWordEncoding = -1;
constexpr int kWordWithoutEnd = -1;
constexpr int kConversionNoMemory = -9;

// Quoted-printable; with underscoreIsBlank (the Q encoding of header words) every "_" is a blank.
std::string decodeQuotedPrintable(std::string_view text, bool underscoreIsBlank = false);

// Base64 up to the first "=": bytes outside the alphabet are skipped, a final group of two or three characters
// gives one or two bytes.
std::string decodeBase64(std::string_view text);

// One encoded word: letter B or b (Base64) or Q or q, then the charset's conversion (a leading part of "UTF-8",
// the empty name included, is UTF-8; of "ISO-8859-2" is ISO-8859-2; anything else stays as decoded). 0, -1 for
// another letter (no text), -9 when memory fails.
int convertMailHeader(std::string_view charset, char letter, std::string_view encoded, std::string &decoded);

// Decodes the encoded words of a header value in place. -1 when a word has no end: the value is then unchanged.
int decodeMailHeader(std::string &value);

} // namespace zelkit::parser
