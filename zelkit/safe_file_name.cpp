#include "safe_file_name.h"

#include <filesystem>
#include <system_error>

namespace zelkit {

namespace {

// Enough for any real folder; keeps a folder that cannot be searched from looping for ever.
constexpr int kMaxTries = 9999;

} // namespace

std::string safeLeafName(std::string_view received)
{
    const size_t slash = received.rfind('/');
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

bool FolderFileNames::isFree(const std::string &name) const
{
    if (m_claimed.count(name))
        return false;
    // symlink_status, not status: writing through a link, even a dangling one, could leave the folder.
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(m_folder + name, ec).type();
    return type == std::filesystem::file_type::not_found || type == std::filesystem::file_type::regular;
}

std::string FolderFileNames::claim(const std::string &name)
{
    std::string candidate = name;
    if (!isFree(candidate)) {
        // A leading point starts a hidden name, not an extension.
        const size_t dot = name.rfind('.');
        const size_t stemLength = (dot == std::string::npos || dot == 0) ? name.size() : dot;
        // Counters below the remembered one were taken when they were tried, and names are never given back.
        int &counter = m_nextCounter.try_emplace(name, 1).first->second;
        int tries = 0;
        do {
            if (++tries > kMaxTries)
                return {};
            candidate = name.substr(0, stemLength) + "-" + std::to_string(counter++) + name.substr(stemLength);
        } while (!isFree(candidate));
    }
    m_claimed.insert(candidate);
    return m_folder + candidate;
}

} // namespace zelkit
