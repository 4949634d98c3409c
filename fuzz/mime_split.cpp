// The first MIME splitter on a received clear message, writing into fresh folders.
#include "mimeBrevanne.h"
#include "temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One temporary directory serves the whole process; each input starts from an empty message
    // directory with fresh PJ and PJBrutes subfolders, so no file left by the previous input
    // remains.
    static const zeltest::TempDir work;
    const std::filesystem::path message = work.path() / "message";
    std::filesystem::remove_all(message);
    std::filesystem::create_directories(message / "PJ");
    std::filesystem::create_directories(message / "PJBrutes");

    // Every folder path is passed with a trailing slash.
    const std::string folder = message.string() + "/";
    zelkit::BrevanneDemimer(std::string_view(reinterpret_cast<const char *>(data), size), folder,
                            folder + "PJBrutes/", folder + "PJ/", 0);
    return 0;
}
