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

// One entity of a message (the message itself or one part): the header is what precedes the first empty line,
// the body what follows it. Without an empty line the whole text counts as header and there is no body.
struct MimeEntity {
    std::string_view header;
    std::string_view body;
    bool hasBody = false;

    // A header text is present when it is found in the header, whatever the case of its ASCII letters.
    bool has(std::string_view text) const { return LongPosFrom(text, header) != npos; }
};

// GetDebutUtile: cuts text at its first empty line (line ends CR LF, LF or CR).
MimeEntity splitEntity(std::string_view text);

// ExtractGuillementToken: the value of the parameter whose key (with its "=") ends at keyEnd in header:
// a quoted value up to its closing quote (line ends left out), else the text up to ";" or the end of the line,
// trailing blanks removed. At most limit bytes are kept.
std::string ExtractGuillementToken(std::string_view header, size_t keyEnd, size_t limit);

// The value of the first parameter "key=" of the header (key given with its "="); empty when absent.
std::string parameterValue(std::string_view header, std::string_view key, size_t limit);

} // namespace zelkit::mime
