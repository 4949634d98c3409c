/*
 * Checks both SHA-1 engines against mbed TLS for every input length from 0 to 299, and also
 * against a fixed digest of "abc". Each input is fed through update in pieces of random size.
 */
#include "sha1.h"

#include <mbedtls/sha1.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using zelkit::Sha1;

namespace {

// Two lowercase hex digits per byte; the 3-byte buffer holds both digits plus snprintf's
// terminating NUL.
std::string hex(const unsigned char *bytes, size_t n)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

std::string digestInPieces(Sha1::Engine engine, const std::string &bytes, std::mt19937 &rng)
{
    Sha1 sha(engine);
    for (size_t at = 0; at < bytes.size();) {
        // Pieces run from 0 to 149 bytes, so some updates are empty; the last piece is clamped to
        // what remains.
        const size_t k = std::min<size_t>(bytes.size() - at, rng() % 150);
        sha.update(std::string_view(bytes).substr(at, k));
        at += k;
    }
    const auto digest = sha.finish();
    return hex(digest.data(), digest.size());
}

} // namespace

TEST(Sha1, BothEnginesGiveTheDigestsOfMbedTls)
{
    // Every length around the block and padding boundaries, given in pieces of any size.
    std::mt19937 rng(4);
    for (const auto engine : {Sha1::Engine::Fastest, Sha1::Engine::Portable}) {
        for (size_t n = 0; n < 300; ++n) {
            std::string bytes(n, '\0');
            for (char &c : bytes)
                c = static_cast<char>(rng());
            unsigned char expected[20];
            mbedtls_sha1_ret(reinterpret_cast<const unsigned char *>(bytes.data()), n, expected);
            EXPECT_EQ(digestInPieces(engine, bytes, rng), hex(expected, 20)) << "n = " << n;
        }
        EXPECT_EQ(digestInPieces(engine, "abc", rng), "a9993e364706816aba3e25717850c26c9cd0d89d");
    }
}
