#pragma once

#include <string>
#include <string_view>

namespace zelkit::mime {

// The readable text of an HTML body, for a message that has no text of its own: tags dropped (scripts, styles and
// the document head with their content), character references decoded, blanks and line ends run together as
// a browser does, a line break for <br> and at each block, a blank line between paragraphs, "- " before each list
// item. Nothing is loaded. UTF-8 in and out; lines end with CR LF.
std::string htmlToText(std::string_view html);

} // namespace zelkit::mime
