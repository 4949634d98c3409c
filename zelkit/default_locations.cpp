/*
 * Maps an installation folder number to its fixed display path, and finds a user's key name by
 * listing the folder's "Clefs" directory and taking the first entry that matches the year.
 */
#include "default_locations.h"

#include <dirent.h>

#include <memory>

namespace zelkit {

int32_t defaultFolderPath(int32_t number, std::string &path)
{
    // Display names of the installation's folders, as the user sees them.
    switch (number) {
    case 1:
        path = "/Applications/zelvaron service/";
        return 0;
    case 2:
        path = "/Bibliotheque/Preferences/zelvaron/";
        return 0;
    default:
        path.clear();
        return -1;
    }
}

namespace {

// A folder that already contains "Clefs" anywhere is listed as given; otherwise "Clefs/" is
// appended, with a slash added first when the folder lacks a trailing one.
std::string keyListingPath(const std::string &folder)
{
    if (folder.find("Clefs") != std::string::npos)
        return folder;
    if (!folder.empty() && folder.back() == '/')
        return folder + "Clefs/";
    return folder + "/Clefs/";
}

bool isUserKeyOfYear(const std::string &name, const std::string &yearText)
{
    if (name.empty() || name.front() == '.' || name.find("Master") != std::string::npos)
        return false;
    const std::string yearDigits = yearText.substr(0, 3);
    return name.size() >= 3 && name.compare(name.size() - 3, 3, yearDigits) == 0;
}

} // namespace

int32_t defaultKeyName(const std::string &folder, const std::string &yearText, std::string &keyName)
{
    keyName.clear();
    // The listing is closed by closedir on every return, found or not.
    std::unique_ptr<DIR, int (*)(DIR *)> listing(opendir(keyListingPath(folder).c_str()), closedir);
    if (!listing)
        return -1;
    while (const dirent *entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (isUserKeyOfYear(name, yearText)) {
            // Drop the point and the year.
            keyName = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
            return 0;
        }
    }
    return -2;
}

} // namespace zelkit
