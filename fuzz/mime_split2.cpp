// The second MIME splitter, through the message parser, on a received clear message.
#include "parseurMime2/newParseurInterface.h"
#include "temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One temporary directory serves the whole process; each input starts from an emptied message
    // directory with fresh PJ and html subfolders.
    static const zeltest::TempDir work;
    const std::filesystem::path message = work.path() / "message";
    std::filesystem::remove_all(message);
    std::filesystem::create_directories(message / "PJ");
    std::filesystem::create_directories(message / "html");

    // Unlike the first splitter, this one gets its folder paths without a trailing slash.
    zelkit::BrevanneDemimer2(std::string_view(reinterpret_cast<const char *>(data), size), message.string(),
                             (message / "html").string(), (message / "PJ").string());
    return 0;
}
