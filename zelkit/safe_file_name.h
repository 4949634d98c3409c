#pragma once

#include <string>
#include <string_view>

namespace zelkit {

// Names that come from outside (attachment names of a mail, entries of a received container) never choose where
// a file goes: only their last path component is kept, without control characters.

// The usable file name in a received name: the text after its last "/", with bytes below 0x20 and 0x7F dropped;
// the empty text when nothing usable is left ("", ".", "..").
std::string safeLeafName(std::string_view received);

// The path at which a file called `name` can be created in `folder` (a path ending in "/") without replacing
// anything: folder + name when nothing is there yet, otherwise the name with the first free counter in front of
// its extension ("lettre-1.pdf", "lettre-2.pdf", ...). The empty text when no free name is found.
std::string unusedPathInFolder(const std::string &folder, const std::string &name);

} // namespace zelkit
