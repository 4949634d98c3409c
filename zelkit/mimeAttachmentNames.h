#pragma once

#include "mimeHeader.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zelkit::mime {

// ExtractFileName: the name that a part's header gives its content: the "filename" parameter of its
// Content-Disposition, else the "name" parameter of its Content-Type (RFC 2231 sections joined and decoded), with
// its RFC 2047 encoded words decoded. As the mail gives it, not yet a file name; empty when the header names none.
std::string ExtractFileName(const StructuredValue &disposition, const StructuredValue &type);

// A name from the mail as a file name here: its safe leaf name (safeLeafName), in UTF-8 when it is not already.
// Empty when nothing usable is left.
std::string fileNameFromMail(std::string_view fromMail);

// Gives the attachments of one split their file names in the attachment folder. A name from the mail keeps only
// its last path component, loses its control characters and becomes UTF-8 when it is not; "", "." and ".." are
// refused. A refused or missing name is the unnamed-part counter and ".txt". A name already given in this split,
// or one of the splitter's own file names, gets a counter before its extension instead of replacing that file; so
// does a name that a link, a folder or any other entry that is no plain file holds in the folder. Each name
// remembers its next counter, so that many parts of one name are named in linear time.
class AttachmentNames {
public:
    // maxBytes: the longest name that fits the folder (names are shortened to it, keeping the extension).
    AttachmentNames(std::string folder, size_t maxBytes);

    // The name for the next attachment; empty when no name fits.
    std::string claim(std::string_view fromMail);

private:
    std::string fitted(std::string_view base, std::string_view extension, std::string_view suffix) const;
    bool isFree(const std::string &name) const;

    std::string m_folder;
    size_t m_maxBytes;
    std::unordered_map<std::string, int> m_nextCounter;
    int m_unnamedCounter = 1;
    std::unordered_set<std::string> m_taken;
};

} // namespace zelkit::mime
