#include "mimeAttachmentNames.h"

#include "mimeCharsets.h"
#include "mimeHeaderWords.h"
#include "safe_file_name.h"

#include <sys/stat.h>

namespace zelkit::mime {

namespace {

// The splitter's own outputs, which no attachment may replace.
constexpr std::string_view kReservedNames[] = { "corps.txt", "corps.html", "message.rtf", "smime.p7m" };

// Extensions longer than this are taken as part of the name when a name must be shortened.
constexpr size_t kLongestExtension = 16;

// A name longer than this is cut before it is decoded; names are shortened further when written.
constexpr size_t kRawNameLimit = 4096;

// Cuts s to at most n bytes without splitting a UTF-8 sequence.
std::string_view cutUtf8(std::string_view s, size_t n)
{
    if (s.size() <= n)
        return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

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

AttachmentNames::AttachmentNames(std::string folder, size_t maxBytes)
    : m_folder(std::move(folder))
    , m_maxBytes(maxBytes)
{
    for (const std::string_view reserved : kReservedNames)
        m_taken.emplace(reserved);
}

std::string AttachmentNames::claim(std::string_view fromMail)
{
    std::string name = fileNameFromMail(fromMail);
    if (name.empty())
        name = std::to_string(m_unnamedCounter++) + ".txt";
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= kLongestExtension;
    const std::string_view base = std::string_view(name).substr(0, hasExtension ? dot : name.size());
    const std::string_view extension = hasExtension ? std::string_view(name).substr(dot) : std::string_view();

    std::string candidate = fitted(base, extension, "");
    int &next = m_nextCounter.try_emplace(name, 1).first->second;
    while (!candidate.empty() && !isFree(candidate))
        candidate = fitted(base, extension, "-" + std::to_string(next++));
    if (!candidate.empty())
        m_taken.insert(candidate);
    return candidate;
}

bool AttachmentNames::isFree(const std::string &name) const
{
    if (m_taken.count(name))
        return false;
    // lstat, not stat: a link, even a dangling one, is not ours to write through.
    struct stat info {};
    return ::lstat((m_folder + name).c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

std::string AttachmentNames::fitted(std::string_view base, std::string_view extension, std::string_view suffix) const
{
    if (extension.size() + suffix.size() >= m_maxBytes)
        return {};
    const std::string_view kept = cutUtf8(base, m_maxBytes - extension.size() - suffix.size());
    std::string name = std::string(kept).append(suffix).append(extension);
    return (kept.empty() || name == "." || name == "..") ? std::string() : name;
}

} // namespace zelkit::mime
