/*
 * Computes SHA-1 incrementally, either through mbed TLS or through the x86 SHA instructions when
 * Fastest is asked for and the processor has them. The instruction path keeps its own five-word
 * state, buffers partial 64-byte blocks and compresses whole ones with processWithInstructions.
 * finish pads the message and writes the state big-endian. The engine is chosen once, in the
 * constructor.
 */
#include "sha1.h"

#include <cpuid.h>
#include <immintrin.h>

#include <cstring>
#include <utility>

namespace zelkit {

namespace {

// Enables the SHA and SSE intrinsics for these functions alone; they only run on an object whose
// constructor passed the CPUID check.
#define ZEL_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds of the 80 and the message schedule they feed, as the instructions pair them: group G works with the
// message words msg[G % 4] and prepares the words of the groups to come.
template <int G>
ZEL_SHA_TARGET __attribute__((always_inline)) inline void roundGroup(__m128i &abcd, __m128i (&e)[2], __m128i (&msg)[4])
{
    // The ranges on G stage the schedule: sha1msg1 runs on groups 1 to 16, the xor on 2 to 17 and
    // sha1msg2 on 3 to 18. It stops where the later rounds need no new words.
    constexpr int current = G % 4;
    __m128i &own = e[G % 2];
    if constexpr (G == 0)
        own = _mm_add_epi32(own, msg[0]);
    else
        own = _mm_sha1nexte_epu32(own, msg[current]);
    e[(G + 1) % 2] = abcd;
    if constexpr (G >= 3 && G <= 18)
        msg[(G + 1) % 4] = _mm_sha1msg2_epu32(msg[(G + 1) % 4], msg[current]);
    // G / 5 picks the round function and constant: groups 0 to 4 use 0, 5 to 9 use 1, and 15 to 19
    // use 3.
    abcd = _mm_sha1rnds4_epu32(abcd, own, G / 5);
    if constexpr (G >= 1 && G <= 16)
        msg[(G + 3) % 4] = _mm_sha1msg1_epu32(msg[(G + 3) % 4], msg[current]);
    if constexpr (G >= 2 && G <= 17)
        msg[(G + 2) % 4] = _mm_xor_si128(msg[(G + 2) % 4], msg[current]);
}

template <int... G>
ZEL_SHA_TARGET __attribute__((always_inline)) inline void allRounds(__m128i &abcd, __m128i (&e)[2], __m128i (&msg)[4],
                                                                    std::integer_sequence<int, G...>)
{
    (roundGroup<G>(abcd, e, msg), ...);
}

ZEL_SHA_TARGET void processWithInstructions(uint32_t state[5], const unsigned char *blocks, std::size_t count)
{
    // Message words are big-endian.
    const __m128i byteOrder = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    // Shuffle 0x1B reverses the words so that A sits in the top lane, where the instructions
    // expect it; E goes in the top lane of its own register.
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdBefore = abcd;
        const __m128i eBefore = e0;
        __m128i msg[4];
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(blocks + 16 * i)), byteOrder);
        __m128i e[2] = {e0, e0};
        allRounds(abcd, e, msg, std::make_integer_sequence<int, 20>());
        // After the last group e[0] holds the state four rounds before the end, from which E comes.
        e0 = _mm_sha1nexte_epu32(e[0], eBefore);
        abcd = _mm_add_epi32(abcd, abcdBefore);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}

} // namespace

bool Sha1::hasProcessorInstructions()
{
    // From CPUID itself: not every compiler's __builtin_cpu_supports knows "sha".
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        // Leaf 1 must report SSSE3 and SSE4.1, and leaf 7 the SHA bit, because the code uses all
        // three.
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1))
            return false;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA) != 0;
    }();
    return has;
}

Sha1::Sha1(Engine engine) : m_instructions(engine == Engine::Fastest && hasProcessorInstructions())
{
    // Initialised in every case so the destructor can always free it; only the portable path
    // starts it.
    mbedtls_sha1_init(&m_portable);
    if (!m_instructions)
        mbedtls_sha1_starts_ret(&m_portable);
}

Sha1::~Sha1()
{
    mbedtls_sha1_free(&m_portable);
}

void Sha1::processBlocks(const unsigned char *blocks, std::size_t count)
{
    processWithInstructions(m_state, blocks, count);
}

void Sha1::update(std::string_view bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t n = bytes.size();
    if (!m_instructions) {
        mbedtls_sha1_update_ret(&m_portable, data, n);
        return;
    }
    m_length += n;
    // Example: with 20 bytes buffered and 100 given, 44 complete the block, which is compressed,
    // and the other 56 are buffered.
    if (m_used > 0) {
        const std::size_t k = std::min(n, sizeof m_block - m_used);
        std::memcpy(m_block + m_used, data, k);
        m_used += k;
        data += k;
        n -= k;
        if (m_used < sizeof m_block)
            return;
        processBlocks(m_block, 1);
        m_used = 0;
    }
    // Whole blocks go straight from the input without copying; the remainder under 64 bytes is
    // kept for the next call.
    processBlocks(data, n / 64);
    m_used = n % 64;
    std::memcpy(m_block, data + n - m_used, m_used);
}

std::array<unsigned char, 20> Sha1::finish()
{
    std::array<unsigned char, 20> digest{};
    if (!m_instructions) {
        mbedtls_sha1_finish_ret(&m_portable, digest.data());
        return digest;
    }
    // A one, zeros up to the last eight bytes of a block, then the length in bits, big-endian.
    const uint64_t bits = m_length * 8;
    unsigned char tail[128] = {0x80};
    // Leaves room for the 8-byte length. With 10 bytes buffered, padding is 46 and the 54-byte
    // tail completes one block. With 60 buffered, padding is 60 and the 68-byte tail fills two
    // blocks.
    const std::size_t padding = (m_used < 56 ? 56 : 120) - m_used;
    for (int i = 0; i < 8; ++i)
        tail[padding + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // This also adds the tail to m_length, which no longer matters because bits was taken first.
    update(std::string_view(reinterpret_cast<const char *>(tail), padding + 8));
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<unsigned char>(m_state[i] >> 24);
        digest[4 * i + 1] = static_cast<unsigned char>(m_state[i] >> 16);
        digest[4 * i + 2] = static_cast<unsigned char>(m_state[i] >> 8);
        digest[4 * i + 3] = static_cast<unsigned char>(m_state[i]);
    }
    return digest;
}

} // namespace zelkit
