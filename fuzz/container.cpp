// An attachment container as it comes out of decryption: loaded, then its files written out.
#include "cryptopj.h"
#include "temp_dir.h"
#include "typpiecejointe.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const zeltest::TempDir work;
    const std::filesystem::path out = work.path() / "PJ";
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);

    zelkit::TypPieceJointe container;
    container.LoadStruct(std::string_view(reinterpret_cast<const char *>(data), size));
    zelkit::ZELExtractFiles(container, out.string() + "/");
    return 0;
}
