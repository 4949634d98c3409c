#include "tessarin2.h"

#include "cryptounix.h"

#include <mbedtls/base64.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>
#include <mbedtls/sha512.h>

#include <cstring>
#include <new>
#include <string_view>

namespace zelkit {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr std::string_view kEndMarker = "****FIN****";
constexpr std::string_view kLabMarker = "****LAB****";
constexpr std::string_view kTexPrefix = "TEX|  ";
constexpr size_t kMaxKeyIdLength = 100;
constexpr size_t kMaxFolderAndNameLength = 1000;
constexpr size_t kDigestLength = 64;
// The closing marker counts only when it starts within this many bytes of the text's end.
constexpr size_t kEndMarkerReach = 50;

bool isMissing(const char *argument)
{
    return !argument || !*argument;
}

// Accented letters of Mac OS Roman that the signature keeps (à, ç, é, è, ù); every other high
// byte is signed as 0xFF, as the reading side computes it.
bool keepsHighByte(unsigned char byte)
{
    return byte == 0x88 || byte == 0x8D || byte == 0x8E || byte == 0x8F || byte == 0x9D;
}

// The copy that is signed: no leading blank lines or blanks, CR LF read as CR, no trailing CR or
// blanks, unexpected high bytes unified.
std::string normalisedForDigest(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool started = false;
    char previous = 0;
    for (char byte : text) {
        const char before = previous;
        previous = byte;
        if (!started) {
            if (byte == kLF || byte == kCR || byte == ' ')
                continue;
            started = true;
        } else if (byte == kLF && before == kCR) {
            continue;
        }
        const auto code = static_cast<unsigned char>(byte);
        out += code >= 0x80 && !keepsHighByte(code) ? '\xFF' : byte;
    }
    while (!out.empty() && (out.back() == kCR || out.back() == ' '))
        out.pop_back();
    return out;
}

// Random numbers for RSA blinding, so that the private-key operation's timing says nothing.
class BlindingRandom
{
public:
    BlindingRandom()
    {
        mbedtls_entropy_init(&m_entropy);
        mbedtls_ctr_drbg_init(&m_drbg);
    }
    ~BlindingRandom()
    {
        mbedtls_ctr_drbg_free(&m_drbg);
        mbedtls_entropy_free(&m_entropy);
    }
    BlindingRandom(const BlindingRandom &) = delete;
    BlindingRandom &operator=(const BlindingRandom &) = delete;

    int seed() { return mbedtls_ctr_drbg_seed(&m_drbg, mbedtls_entropy_func, &m_entropy, nullptr, 0); }
    mbedtls_ctr_drbg_context *generator() { return &m_drbg; }

private:
    mbedtls_entropy_context m_entropy;
    mbedtls_ctr_drbg_context m_drbg;
};

// The user's RSA private key, freed (and wiped by mbed TLS) whatever path the call takes.
class SigningKey
{
public:
    SigningKey() { mbedtls_pk_init(&m_key); }
    ~SigningKey() { mbedtls_pk_free(&m_key); }
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;

    int load(const std::string &path, const char *password)
    {
        int status = mbedtls_pk_parse_keyfile(&m_key, path.c_str(), password);
        if (status != 0)
            return status;
        if (mbedtls_pk_get_type(&m_key) != MBEDTLS_PK_RSA)
            return MBEDTLS_ERR_PK_TYPE_MISMATCH;
        return mbedtls_rsa_check_privkey(mbedtls_pk_rsa(m_key));
    }

    // PKCS#1 v1.5 signature of the raw digest (no DigestInfo), in Base64 on one line.
    int signDigest(const unsigned char *digest, std::string &base64)
    {
        BlindingRandom random;
        int status = random.seed();
        if (status != 0)
            return status;
        mbedtls_rsa_context *rsa = mbedtls_pk_rsa(m_key);
        std::string signature(mbedtls_rsa_get_len(rsa), '\0');
        auto *signatureBytes = reinterpret_cast<unsigned char *>(signature.data());
        status = mbedtls_rsa_pkcs1_sign(rsa, mbedtls_ctr_drbg_random, random.generator(), MBEDTLS_RSA_PRIVATE,
                                        MBEDTLS_MD_NONE, kDigestLength, digest, signatureBytes);
        if (status != 0)
            return status;
        size_t needed = 0;
        mbedtls_base64_encode(nullptr, 0, &needed, signatureBytes, signature.size());
        base64.assign(needed, '\0');
        size_t written = 0;
        status = mbedtls_base64_encode(reinterpret_cast<unsigned char *>(base64.data()), base64.size(), &written,
                                       signatureBytes, signature.size());
        base64.resize(written);
        return status;
    }

private:
    mbedtls_pk_context m_key;
};

std::string signatureBlock(const std::string &keyId, const std::string &signature, int32_t notary)
{
    std::string block = "\r\r---SIGN " + keyId + "  (signature zelvaron)\r" + signature + "\r---ENDSIGN M1";
    if (notary != 0)
        block += "N" + std::to_string(notary);
    block += "\r\r";
    return block;
}

// A block for a laboratory document: every line after a CR carries the text prefix.
std::string texised(const std::string &block)
{
    std::string out;
    for (char byte : block) {
        out += byte;
        if (byte == kCR)
            out += kTexPrefix;
    }
    return out;
}

// Last occurrence of marker that ends before the text's last byte.
size_t findFromEnd(std::string_view text, std::string_view marker)
{
    if (text.empty())
        return std::string_view::npos;
    return text.substr(0, text.size() - 1).rfind(marker);
}

std::string placeBlock(std::string_view text, std::string block, bool intelligent)
{
    const size_t marker = intelligent ? findFromEnd(text, kEndMarker) : std::string_view::npos;
    if (marker == std::string_view::npos || marker < 3 || marker + kEndMarkerReach <= text.size())
        return std::string(text) + block;
    // Insert before the line end that precedes the marker, so the marker keeps its own line.
    size_t at = marker;
    if (text[at - 1] == kCR) {
        --at;
    } else if (text[at - 1] == kLF) {
        --at;
        if (text[at - 1] == kCR)
            --at;
    }
    if (findFromEnd(text, kLabMarker) != std::string_view::npos)
        block = texised(block);
    std::string signedText(text.substr(0, at));
    signedText += block;
    signedText += text.substr(at);
    return signedText;
}

int32_t signWithKey(std::string_view text, std::string &result, const std::string &keyId, const char *keyFolder,
                    const char *password, bool intelligent, int32_t notary)
{
    SigningKey key;
    int status = key.load(keyFolder + keyId + ".key", password);
    if (status != 0)
        return status;
    const std::string normalised = normalisedForDigest(text);
    unsigned char digest[kDigestLength];
    status = mbedtls_sha512_ret(reinterpret_cast<const unsigned char *>(normalised.data()), normalised.size(),
                                digest, 0);
    if (status != 0)
        return status;
    std::string signature;
    status = key.signDigest(digest, signature);
    if (status != 0)
        return status;
    result = placeBlock(text, signatureBlock(keyId, signature, notary), intelligent);
    return 0;
}

int32_t lowTessarin(const char *text, std::string *result, const char *keyName, const char *keyFolder,
                    const char *password, int32_t intelligent, int32_t notary, bool withYear)
{
    if (!result)
        return kSignMissingArgument;
    result->clear();
    if (!text || isMissing(keyName) || isMissing(keyFolder) || isMissing(password))
        return kSignMissingArgument;
    if (std::strlen(keyFolder) + std::strlen(keyName) > kMaxFolderAndNameLength)
        return kSignPathTooLong;
    try {
        std::string keyId = keyName;
        if (withYear)
            keyId += "." + TypUtilsUnix().GetYearAsText();
        if (keyId.size() > kMaxKeyIdLength)
            return kSignPathTooLong;
        return signWithKey(text, *result, keyId, keyFolder, password, intelligent != 0, notary);
    } catch (const std::bad_alloc &) {
        result->clear();
        return kSignOutOfMemory;
    }
}

} // namespace

int32_t Tessarin2(const char *text, std::string *result, const char *keyName, const char *keyFolder,
                  const char *password, int32_t intelligent, int32_t notary)
{
    return lowTessarin(text, result, keyName, keyFolder, password, intelligent, notary, true);
}

int32_t Tessarin3(const char *text, std::string *result, const char *keyName, const char *keyFolder,
                  const char *password, int32_t intelligent, int32_t notary)
{
    return lowTessarin(text, result, keyName, keyFolder, password, intelligent, notary, false);
}

} // namespace zelkit
