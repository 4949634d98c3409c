#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte-level searches of the MIME splitter. Mail is handled as bytes: header texts are found by a search that
// folds only the case of ASCII letters, the way the splitter has always matched them.
namespace zelkit::mime {

constexpr size_t npos = std::string_view::npos;

// Whether text begins with prefix, ASCII letters compared without case.
bool beginsNoCase(std::string_view text, std::string_view prefix);

// Whether a and b are the same text but for the case of their ASCII letters.
inline bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && beginsNoCase(a, b);
}

// Length of the line end at pos (CR LF, LF or CR), 0 when there is none.
size_t lineEndAt(std::string_view text, size_t pos);

// First occurrence of needle in text at or after from, ASCII letters compared without case; npos when absent.
size_t LongPosFrom(std::string_view needle, std::string_view text, size_t from = 0);

} // namespace zelkit::mime
