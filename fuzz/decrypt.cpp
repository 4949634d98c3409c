// Armour decoding and decryption of a received network text, and the two cipher layers of a raw block,
// with the key files a real sender's message names.
#include "cryptinterface.h"
#include "key_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The seeds were encrypted with these keys.
struct SenderKeys : zeltest::KeyFolder
{
    SenderKeys()
    {
        add(zeltest::KeySpec{.name = "Master", .year = 2012, .lenkey = 1000, .offset = 990, .seed = 1});
        add(zeltest::KeySpec{.name = "drmartin", .year = 2012, .lenkey = 777, .offset = 5, .seed = 2});
    }
};

// Generated once per process, and removed when the process exits.
const zeltest::KeyFolder &keys()
{
    static const SenderKeys folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    keys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::string clear;
    std::string tail;
    zelkit::decrypterMem3(input, clear, keys().folder(), tail);
    std::string bytes;
    zelkit::decrypterbinaireMem2(input, bytes, keys().folder(), false);
    return 0;
}
