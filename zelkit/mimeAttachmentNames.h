#pragma once

#include "mimeHeader.h"

#include <string>
#include <string_view>

namespace zelkit::mime {

// ExtractFileName: the name that a part's header gives its content: the "filename" parameter of its
// Content-Disposition, else the "name" parameter of its Content-Type (RFC 2231 sections joined and decoded), with
// its RFC 2047 encoded words decoded. As the mail gives it, not yet a file name; empty when the header names none.
std::string ExtractFileName(const StructuredValue &disposition, const StructuredValue &type);

// A name from the mail as a file name here: its safe leaf name (safeLeafName), in UTF-8 when it is not already.
// Empty when nothing usable is left.
std::string fileNameFromMail(std::string_view fromMail);

} // namespace zelkit::mime
