#pragma once

#include <string>
#include <string_view>

namespace zelkit {

// Charset codes of decoded header words.
enum HeaderCharset { kCharsetUnknown = 0, kCharsetIso8859_1 = 1, kCharsetUtf8 = 2 };

// LowDeISOChaine: decodes the RFC 2047 encoded words of text into result (bytes as they decode: UTF-8 words give
// UTF-8). Text outside the words is copied, except the blanks and line ends between two adjacent words.
// Returns the code of the last word whose charset names ISO-8859-1 or UTF-8.
int LowDeISOChaine(std::string_view text, std::string &result);

} // namespace zelkit
