#include "safe_file_name.h"

#include <filesystem>
#include <system_error>

namespace zelkit {

namespace {

// Enough for any real folder; keeps a folder that cannot be searched from looping for ever.
constexpr int kMaxCounter = 9999;

bool pathIsFree(const std::string &path)
{
    // symlink_status, not status: a dangling link is taken too, since writing through it would leave the folder.
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
}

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

std::string unusedPathInFolder(const std::string &folder, const std::string &name)
{
    std::string path = folder + name;
    if (pathIsFree(path))
        return path;
    // A leading point starts a hidden name, not an extension.
    const size_t dot = name.rfind('.');
    const size_t stemLength = (dot == std::string::npos || dot == 0) ? name.size() : dot;
    const std::string stem = folder + name.substr(0, stemLength);
    const std::string extension = name.substr(stemLength);
    for (int counter = 1; counter <= kMaxCounter; ++counter) {
        path = stem + "-" + std::to_string(counter) + extension;
        if (pathIsFree(path))
            return path;
    }
    return {};
}

} // namespace zelkit
