#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <mbedtls/sha1.h>

namespace zelkit {

// SHA-1 (FIPS 180) of bytes given piece by piece. Message identifiers hash whole texts: where the processor has the
// SHA instructions they do the work, several times faster than portable code; elsewhere mbed TLS does.
class Sha1
{
public:
    enum class Engine { Fastest, Portable };

    explicit Sha1(Engine engine = Engine::Fastest);
    ~Sha1();
    Sha1(const Sha1 &) = delete;
    Sha1 &operator=(const Sha1 &) = delete;

    void update(std::string_view bytes);
    // The digest of everything given; the object is used up.
    std::array<unsigned char, 20> finish();

    // Whether this processor has the SHA instructions.
    static bool hasProcessorInstructions();

private:
    void processBlocks(const unsigned char *blocks, std::size_t count);

    bool m_instructions;
    mbedtls_sha1_context m_portable;
    uint32_t m_state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    unsigned char m_block[64] = {};
    std::size_t m_used = 0;
    uint64_t m_length = 0;
};

} // namespace zelkit
