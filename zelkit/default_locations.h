#pragma once

#include <cstdint>
#include <string>

namespace zelkit {

// Default folder number 1 or 2 of the installation; any other number gives "" and -1.
int32_t defaultFolderPath(int32_t number, std::string &path);

// The user's key name of the year in a key folder: the first entry of "Clefs", in directory order,
// that is not hidden, ends with the first three characters of yearText and is not a "Master" key.
// 0 found, -1 the folder cannot be listed, -2 no such key.
int32_t defaultKeyName(const std::string &folder, const std::string &yearText, std::string &keyName);

} // namespace zelkit
