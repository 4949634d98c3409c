/*
 * Helpers shared by the MIME tests. They find sample messages and test scripts from the fixtures
 * directory fixed at build time, and read a whole tree of files into a map keyed by relative path.
 * They also split a message into a MessageFolder, whose PJBrutes subfolder gets the same path for
 * both of its splitter arguments.
 */
#include "mime_test_files.h"

#include "mimeBrevanne.h"
#include "temp_dir.h"

namespace zeltest {

const std::vector<std::string> kMimeSamples = {"plain", "qp-latin1", "utf8-base64", "alternative", "mixed-pdf-image",
    "nested", "forwarded", "smime", "malformed-boundaries"};

std::filesystem::path mimeSamplePath(const std::string &sample)
{
    // For example, "nested" gives <fixtures>/mime/nested.eml.
    return std::filesystem::path(ZEL_FIXTURES_DIR) / "mime" / (sample + ".eml");
}

std::filesystem::path testScript(const std::string &name)
{
    // The scripts sit in a "zelkit" folder beside the fixtures directory, not inside it.
    return std::filesystem::path(ZEL_FIXTURES_DIR).parent_path() / "zelkit" / name;
}

std::string mimeSampleTestName(std::string sample)
{
    // For example, "qp-latin1" becomes "qplatin1".
    std::erase(sample, '-');
    return sample;
}

std::map<std::string, std::string> filesUnder(const std::filesystem::path &root)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] = readFile(entry.path());
    return files;
}

MessageFolder::MessageFolder(const std::filesystem::path &root)
    : mailfolder(root.string() + "/")
    , pjfolder(root.string() + "/PJBrutes/")
{
    // Only PJBrutes is named, and create_directories also makes root as its parent if needed.
    std::filesystem::create_directories(root / "PJBrutes");
}

int splitInto(const std::string &message, const MessageFolder &folder)
{
    return zelkit::BrevanneDemimer(message, folder.mailfolder, folder.pjfolder, folder.pjfolder, 0);
}

} // namespace zeltest
