#include "safe_file_name.h"

#include <filesystem>
#include <system_error>

namespace zelkit {

namespace {

// Cuts s to at most n bytes without splitting a UTF-8 sequence.
std::string_view cutUtf8(std::string_view s, std::size_t n)
{
    if (s.size() <= n)
        return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

} // namespace

std::string safeLeafName(std::string_view received)
{
    const std::size_t slash = received.rfind('/');
    if (slash != std::string_view::npos)
        received.remove_prefix(slash + 1);
    std::string leaf;
    leaf.reserve(received.size());
    for (const char c : received) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            leaf += c;
    }
    if (leaf == "." || leaf == "..")
        leaf.clear();
    return leaf;
}

FolderFileNames::FolderFileNames(std::string folder, FileNameRules rules)
    : m_folder(std::move(folder))
    , m_rules(std::move(rules))
{
}

void FolderFileNames::reserve(std::string name)
{
    m_claimed.insert(std::move(name));
}

std::string FolderFileNames::claim(const std::string &given)
{
    const std::string name = given.empty() ? std::to_string(m_nextUnnamed++) + m_rules.unnamedExtension : given;
    // A leading point starts a hidden name, not an extension.
    const std::size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && name.size() - dot <= m_rules.longestExtension;
    const std::string_view stem = std::string_view(name).substr(0, hasExtension ? dot : name.size());
    const std::string_view extension = hasExtension ? std::string_view(name).substr(dot) : std::string_view();

    // Counters below the remembered one were taken when they were tried, and names are never given back.
    int &counter = m_nextCounter.try_emplace(name, 1).first->second;
    for (std::string candidate = fitted(stem, extension, "");;
         candidate = fitted(stem, extension, "-" + std::to_string(counter++))) {
        if (candidate.empty())
            return {};
        switch (entryAt(candidate)) {
        case Entry::Free:
            m_claimed.insert(candidate);
            return m_folder + candidate;
        case Entry::Unknown:
            // No other name would be seen better, and the file could not be written there anyway.
            return {};
        case Entry::Taken:
            break;
        }
    }
}

FolderFileNames::Entry FolderFileNames::entryAt(const std::string &name) const
{
    if (m_claimed.count(name))
        return Entry::Taken;
    // symlink_status, not status: writing through a link, even a dangling one, could leave the folder.
    std::error_code ec;
    switch (std::filesystem::symlink_status(m_folder + name, ec).type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::regular:
        return Entry::Free;
    case std::filesystem::file_type::none:
        return Entry::Unknown;
    default:
        return Entry::Taken;
    }
}

std::string FolderFileNames::fitted(std::string_view stem, std::string_view extension, std::string_view counter) const
{
    if (extension.size() + counter.size() >= m_rules.maxBytes)
        return {};
    const std::string_view kept = cutUtf8(stem, m_rules.maxBytes - extension.size() - counter.size());
    std::string name = std::string(kept).append(counter).append(extension);
    return (kept.empty() || name == "." || name == "..") ? std::string() : name;
}

} // namespace zelkit
