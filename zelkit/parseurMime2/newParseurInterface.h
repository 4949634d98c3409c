#pragma once

#include <string>
#include <string_view>

namespace zelkit {

// Status of one part written by BrevanneDemimer2.
constexpr int kDemime2TextNotCreated = -200;
constexpr int kDemime2HtmlNotCreated = -20;
constexpr int kDemime2PartNotCreated = -2;
constexpr int kDemime2NotWrittenWhole = -1;

// BrevanneDemimer2: splits one clear mail message through the message parser. Each part of the parser's list is
// written decoded: a named part into pjfolder under its name (read as the other splitter reads it, RFC 2231
// parameters and encoded words decoded, in UTF-8; its last path component, without control characters; a name
// already written in this split gets a counter before its extension), a text/plain part as
// "corps.txt" in mailfolder (the last one wins), a text/html part as "corps.html" in htmlfolder; other parts are
// not written. Folders are given without a trailing "/" and must exist. Returns the status of the last part
// (0, -200, -20, -2, or -1 when a file is not written whole), 0 for a message without parts.
int BrevanneDemimer2(std::string_view medonnees, const std::string &mailfolder, const std::string &htmlfolder,
                     const std::string &pjfolder);

} // namespace zelkit
