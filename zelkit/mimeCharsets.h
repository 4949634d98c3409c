#pragma once

#include <optional>
#include <string>
#include <string_view>

// The character sets met by the MIME splitter: mail text in UTF-8 becomes Windows-1252, the encoding of the stored
// message files; attachment names become UTF-8, the encoding of file names on this system.
namespace zelkit::mime {

// BrevanneConvertUTF8ToPC: UTF-8 to Windows-1252. Each character that Windows-1252 lacks, and each ill-formed
// sequence (its longest valid beginning, as Unicode recommends), gives one "?".
std::string BrevanneConvertUTF8ToPC(std::string_view utf8);

bool isValidUtf8(std::string_view bytes);

// Windows-1252 (and so ISO-8859-1) to UTF-8; the five bytes that Windows-1252 leaves unassigned keep their
// ISO-8859-1 meaning.
std::string windows1252ToUtf8(std::string_view bytes);

// Text in the named charset as UTF-8: UTF-8 as it is, the Western single-byte charsets as Windows-1252, any other
// charset through the C library; a byte that does not decode gives U+FFFD. Nothing when the charset is unknown.
std::optional<std::string> charsetToUtf8(std::string_view bytes, std::string_view charset);

// Mail text in the named charset as Windows-1252, the encoding of "corps.txt": text without a charset or in a
// Western single-byte one keeps its bytes, text in an unknown charset too.
std::string textToWindows1252(std::string_view bytes, std::string_view charset);

void appendUtf8(std::string &out, char32_t cp);

} // namespace zelkit::mime
