#include "mimeAttachmentNames.h"

#include "mimeCharsets.h"
#include "mimeHeaderWords.h"
#include "safe_file_name.h"

namespace zelkit::mime {

namespace {

// A name longer than this is cut before it is decoded; names are shortened further when written.
constexpr size_t kRawNameLimit = 4096;

} // namespace

std::string ExtractFileName(const StructuredValue &disposition, const StructuredValue &type)
{
    std::string raw = disposition.parameters.count("filename") ? disposition.parameter("filename")
                                                                : type.parameter("name");
    raw.resize(std::min(raw.size(), kRawNameLimit));
    std::string name;
    LowDeISOChaine(raw, name);
    return name;
}

// UTF-8, so that the client finds the file under the name it shows.
std::string fileNameFromMail(std::string_view fromMail)
{
    std::string name = safeLeafName(fromMail);
    if (!isValidUtf8(name))
        name = windows1252ToUtf8(name);
    return name;
}

} // namespace zelkit::mime
