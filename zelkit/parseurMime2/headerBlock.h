#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelkit::parser {

// One unfolded header line; name and value are set when it holds a ":".
struct HeaderField {
    std::string line;
    bool hasColon = false;
    std::string name;  // the text before the first ":", as written
    std::string value; // after it, without one following blank, trimmed of blanks and TABs
};

// The header lines at the start of a message or a part, and where its body starts.
struct HeaderBlock {
    std::vector<HeaderField> fields;
    std::size_t bodyStart = 0;
};

// Reads header lines up to the first empty line. Lines end with CR LF, LF or CR; a CR that is followed neither by
// LF nor by the end of the text (two bytes or more left) ends nothing, and the text up to it is passed over.
// Continuation lines (starting with a blank or a TAB) are joined with one blank, at most maxContinuations of
// them; an empty one ends the joining. A last line without a line end belongs to the body, and a text that is
// one line alone, from its first byte, is all body.
// With skipLeadingLineEnds, line ends before the first header are passed over (a message); without it, a text
// that starts with an empty line has no header at all (a part without headers).
HeaderBlock readHeaderBlock(std::string_view text, std::size_t maxContinuations, bool skipLeadingLineEnds);

// A value trimmed of its leading and trailing blanks and TABs.
std::string_view trimBlanks(std::string_view text);

} // namespace zelkit::parser
