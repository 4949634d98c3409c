#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace zeltest {

// Every regular file under root, by its path relative to root, with its bytes.
std::map<std::string, std::string> filesUnder(const std::filesystem::path &root);

// A message folder as the client lays it out: root/ for "corps.txt", root/PJBrutes/ for the rest.
struct MessageFolder {
    explicit MessageFolder(const std::filesystem::path &root);
    std::string mailfolder;
    std::string pjfolder;
};

// Splits message into folder the way the client does (mail folder, then "PJBrutes" for HTML and attachments).
int splitInto(const std::string &message, const MessageFolder &folder);

} // namespace zeltest
