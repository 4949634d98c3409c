#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zelkit {

// Names that come from outside (entries of a received container, attachment names of a mail) never choose where
// a file goes: only their last path component is kept, without control characters.

// The usable file name in a received name: the text after its last "/", with bytes below 0x20 and 0x7F dropped;
// the empty text when nothing usable is left ("", ".", "..").
std::string safeLeafName(std::string_view received);

// What sets the names of one kind of file apart; the defaults leave names as they are given.
struct FileNameRules
{
    // The longest name: a longer one loses the end of its stem (never inside a UTF-8 sequence), so that its
    // extension and counter stay.
    std::size_t maxBytes = std::string::npos;
    // The longest extension, its point included; a longer tail after the last point is part of the stem.
    std::size_t longestExtension = std::string::npos;
    // What follows the counter that stands in for an empty name ("1", "2"... or "1.txt", "2.txt"...).
    std::string unnamedExtension;
};

// The paths of the files that one operation writes into a folder. No two of them share a path, and none goes
// through a link or onto a folder; a plain file left there before is replaced, so that doing the work again
// refreshes its files rather than adding copies.
class FolderFileNames
{
public:
    // folder: a path ending in "/".
    explicit FolderFileNames(std::string folder, FileNameRules rules = {});

    // Keeps name for a file that the operation writes itself, whatever the folder holds.
    void reserve(std::string name);

    // The path for the next file called name (a safe leaf name; an empty one is the next unnamed counter):
    // folder + name, or, when that is taken, the name with the first free counter in front of its extension
    // ("lettre-1.pdf", "lettre-2.pdf"...). Each name remembers where its counter stands, so that many files of
    // one name cost linear time. The empty text when no name fits, or when the folder cannot be looked into.
    std::string claim(const std::string &name);

private:
    enum class Entry { Free, Taken, Unknown };

    Entry entryAt(const std::string &name) const;
    std::string fitted(std::string_view stem, std::string_view extension, std::string_view counter) const;

    std::string m_folder;
    FileNameRules m_rules;
    std::unordered_set<std::string> m_claimed;
    std::unordered_map<std::string, int> m_nextCounter;
    int m_nextUnnamed = 1;
};

} // namespace zelkit
