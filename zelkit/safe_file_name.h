#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zelkit {

// Names that come from outside (entries of a received container, attachment names of a mail) never choose where
// a file goes: only their last path component is kept, without control characters.

// The usable file name in a received name: the text after its last "/", with bytes below 0x20 and 0x7F dropped;
// the empty text when nothing usable is left ("", ".", "..").
std::string safeLeafName(std::string_view received);

// The paths of the files that one operation writes into a folder. No two of them share a path, and none goes
// through a link or onto a folder; a plain file left there before is replaced, so that doing the work again
// refreshes its files rather than adding copies.
class FolderFileNames
{
public:
    // folder: a path ending in "/".
    explicit FolderFileNames(std::string folder) : m_folder(std::move(folder)) {}

    // The path for the next file called name (a safe leaf name): folder + name, or, when that is taken, the name
    // with the first free counter in front of its extension ("lettre-1.pdf", "lettre-2.pdf"...). Each name
    // remembers where its counter stands, so that many files of one name cost linear time. The empty text when
    // no free name is found.
    std::string claim(const std::string &name);

private:
    bool isFree(const std::string &name) const;

    std::string m_folder;
    std::set<std::string> m_claimed;
    std::map<std::string, int> m_nextCounter;
};

} // namespace zelkit
