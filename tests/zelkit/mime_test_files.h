#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// The sample messages in the fixtures' "mime" folder that the splitter and the parser are both compared on
// with Python's email package, by name without ".eml".
extern const std::vector<std::string> kMimeSamples;
std::filesystem::path mimeSamplePath(const std::string &sample);
// A script of these tests (the Python oracles and generators), by its file name. Found from the fixtures, not
// from __FILE__, which a compiler cache may make relative to the build.
std::filesystem::path testScript(const std::string &name);
// A sample's name as a test name, which cannot hold a hyphen.
std::string mimeSampleTestName(std::string sample);

} // namespace zeltest
