#include "tessarin2.h"

#include "cryptounix.h"
#include "typutils.h"

#include <mbedtls/base64.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/rsa.h>
#include <mbedtls/sha512.h>
#include <mbedtls/x509_crt.h>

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
// The pieces of a signature block: framed by two CRs on each side, "---SIGN", the key id and the label on one
// line, the signature in Base64 on the next, then "---ENDSIGN" and the mode (with the notary number, if any).
constexpr std::string_view kBlockFrame = "\r\r";
constexpr std::string_view kSignMarker = "---SIGN";
constexpr std::string_view kSignLabel = "  (signature zelvaron)";
constexpr std::string_view kEndSignMarker = "---ENDSIGN";
constexpr std::string_view kMode = " M1";
// Beyond this distance between its markers a block is not one the signature wrote.
constexpr size_t kMaxMarkerDistance = 2047;
// The network's keys are 4096-bit RSA keys.
constexpr size_t kSignatureLength = 512;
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
            return wrongPasswordAsSuch(status, path, password);
        if (mbedtls_pk_get_type(&m_key) != MBEDTLS_PK_RSA)
            return MBEDTLS_ERR_PK_TYPE_MISMATCH;
        return mbedtls_rsa_check_privkey(mbedtls_pk_rsa(m_key));
    }

private:
    // A wrong password usually fails the check of the decrypted key's first bytes, but now and then (about once in
    // five hundred passwords) garbage passes it and fails later as a malformed key. An encrypted key file that does
    // not parse under the password given is then still a password mismatch, as the user must be told.
    static int wrongPasswordAsSuch(int status, const std::string &path, const char *password)
    {
        const int high = -(-status & 0xFF80);
        const bool malformed = high == MBEDTLS_ERR_PK_KEY_INVALID_FORMAT || high == MBEDTLS_ERR_PK_KEY_INVALID_VERSION;
        if (!malformed || !password || !*password)
            return status;
        mbedtls_pk_context probe;
        mbedtls_pk_init(&probe);
        const bool encrypted = mbedtls_pk_parse_keyfile(&probe, path.c_str(), nullptr) == MBEDTLS_ERR_PK_PASSWORD_REQUIRED;
        mbedtls_pk_free(&probe);
        return encrypted ? MBEDTLS_ERR_PK_PASSWORD_MISMATCH : status;
    }

public:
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
    std::string block = std::string(kBlockFrame).append(kSignMarker).append(" ").append(keyId).append(kSignLabel);
    block.append("\r").append(signature).append("\r").append(kEndSignMarker).append(kMode);
    if (notary != 0)
        block += "N" + std::to_string(notary);
    block += kBlockFrame;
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

// The SHA-512 digest that the signature covers: that of the normalised text.
int digestOf(std::string_view text, unsigned char (&digest)[kDigestLength])
{
    const std::string normalised = normalisedForDigest(text);
    return mbedtls_sha512_ret(reinterpret_cast<const unsigned char *>(normalised.data()), normalised.size(), digest,
                              0);
}

int32_t signWithKey(std::string_view text, std::string &result, const std::string &keyId, const char *keyFolder,
                    const char *password, bool intelligent, int32_t notary)
{
    SigningKey key;
    int status = key.load(keyFolder + keyId + ".key", password);
    if (status != 0)
        return status;
    unsigned char digest[kDigestLength];
    status = digestOf(text, digest);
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

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A key id read from a block names a file: a plain key name, alone or followed by a point and the year text.
bool isPlainKeyId(std::string_view keyId)
{
    const size_t dot = keyId.rfind('.');
    if (dot != std::string_view::npos && dot + 1 < keyId.size()
        && keyId.find_first_not_of("0123456789", dot + 1) == std::string_view::npos)
        return isPlainKeyName(keyId.substr(0, dot));
    return isPlainKeyName(keyId);
}

// A signature block as read back from a signed text.
struct SignatureBlock
{
    size_t start = 0; // the block's bytes in the text, frame included
    size_t end = 0;
    std::string keyId;
    std::string signature; // the decoded signature bytes
};

// The Base64 lines between the key id line and "---ENDSIGN", without their line ends and laboratory prefixes.
int decodeSignatureLines(std::string_view lines, std::string &signature)
{
    std::string base64;
    size_t from = 0;
    while (from <= lines.size()) {
        size_t to = lines.find_first_of("\r\n", from);
        if (to == std::string_view::npos)
            to = lines.size();
        std::string_view line = lines.substr(from, to - from);
        if (startsWith(line, kTexPrefix))
            line.remove_prefix(kTexPrefix.size());
        base64 += line;
        from = to + 1;
    }
    const auto *source = reinterpret_cast<const unsigned char *>(base64.data());
    size_t needed = 0;
    mbedtls_base64_decode(nullptr, 0, &needed, source, base64.size());
    signature.assign(needed, '\0');
    size_t written = 0;
    if (mbedtls_base64_decode(reinterpret_cast<unsigned char *>(signature.data()), signature.size(), &written,
                              source, base64.size())
            != 0
        || written != kSignatureLength)
        return kSignBadLength;
    signature.resize(written);
    return 0;
}

// The line end that ends at `at`: where it starts, or npos when there is none. The block's own line ends are
// CRs, but mail on its way may have rewritten them as CR LF or LF; the digest reads CR LF as CR, so a block
// whose line ends travelled still gives back the text that was signed.
size_t lineEndBefore(std::string_view text, size_t at)
{
    if (at == 0)
        return std::string_view::npos;
    if (text[at - 1] == kLF)
        return at >= 2 && text[at - 2] == kCR ? at - 2 : at - 1;
    return text[at - 1] == kCR ? at - 1 : std::string_view::npos;
}

// The line end that starts at `at`: where it ends, or npos when there is none.
size_t lineEndAfter(std::string_view text, size_t at)
{
    if (at >= text.size())
        return std::string_view::npos;
    if (text[at] == kCR)
        return at + 1 < text.size() && text[at + 1] == kLF ? at + 2 : at + 1;
    return text[at] == kLF ? at + 1 : std::string_view::npos;
}

// The frame before the block (two line ends, each followed by the prefix in a laboratory document) that ends
// at `sign`: where it starts, or npos.
size_t frameStart(std::string_view text, size_t sign, bool laboratory)
{
    size_t at = sign;
    for (int lineEnd = 0; lineEnd < 2 && at != std::string_view::npos; ++lineEnd) {
        if (laboratory) {
            if (!endsWith(text.substr(0, at), kTexPrefix))
                return std::string_view::npos;
            at -= kTexPrefix.size();
        }
        at = lineEndBefore(text, at);
    }
    return at;
}

// The frame after the block that starts at `modeEnd`: where it ends, or npos.
size_t frameEnd(std::string_view text, size_t modeEnd, bool laboratory)
{
    size_t at = modeEnd;
    for (int lineEnd = 0; lineEnd < 2 && at != std::string_view::npos; ++lineEnd) {
        at = lineEndAfter(text, at);
        if (laboratory && at != std::string_view::npos) {
            if (!startsWith(text.substr(at), kTexPrefix))
                return std::string_view::npos;
            at += kTexPrefix.size();
        }
    }
    return at;
}

// Reads the last block of text, which must be framed as the signature writes it (with the laboratory prefix in
// a laboratory document; its line ends CR, CR LF or LF), so that removing it gives back the text that was signed.
int readBlock(std::string_view text, SignatureBlock &block)
{
    const size_t sign = text.rfind(kSignMarker);
    const size_t end = text.rfind(kEndSignMarker);
    if (sign == std::string_view::npos || end == std::string_view::npos || end < sign
        || end - sign > kMaxMarkerDistance)
        return kSignNoBlock;

    // The mode: a blank, "M" and a digit, then the notary number when there is one.
    const std::string_view mode = text.substr(end + kEndSignMarker.size());
    if (mode.size() < 4)
        return kSignShortMode;
    if (!startsWith(mode, " M") || mode[2] < '0' || mode[2] > '1')
        return kSignUnknownMode;
    size_t modeEnd = end + kEndSignMarker.size() + 3;
    if (modeEnd < text.size() && text[modeEnd] == 'N') {
        ++modeEnd;
        if (modeEnd < text.size() && text[modeEnd] == '-')
            ++modeEnd;
        while (modeEnd < text.size() && text[modeEnd] >= '0' && text[modeEnd] <= '9')
            ++modeEnd;
    }

    const bool laboratory = endsWith(text.substr(0, sign), kTexPrefix);
    block.start = frameStart(text, sign, laboratory);
    block.end = frameEnd(text, modeEnd, laboratory);
    if (block.start == std::string_view::npos || block.end == std::string_view::npos)
        return kSignNoBlock;

    // "---SIGN", a blank, the key id and the label, on a line of their own.
    const size_t lineEnd = text.find_first_of("\r\n", sign);
    if (lineEnd > end)
        return kSignNoBlock;
    std::string_view line = text.substr(sign + kSignMarker.size(), lineEnd - sign - kSignMarker.size());
    if (!startsWith(line, " ") || !endsWith(line, kSignLabel) || line.size() <= 1 + kSignLabel.size())
        return kSignNoBlock;
    block.keyId = line.substr(1, line.size() - 1 - kSignLabel.size());

    return decodeSignatureLines(text.substr(lineEnd + 1, end - lineEnd - 1), block.signature);
}

// The signer's RSA public key, from a PEM public key or a PEM certificate.
class PublicKey
{
public:
    PublicKey()
    {
        mbedtls_pk_init(&m_key);
        mbedtls_x509_crt_init(&m_certificate);
    }
    ~PublicKey()
    {
        mbedtls_x509_crt_free(&m_certificate);
        mbedtls_pk_free(&m_key);
    }
    PublicKey(const PublicKey &) = delete;
    PublicKey &operator=(const PublicKey &) = delete;

    int load(const std::string &path)
    {
        const int status = mbedtls_pk_parse_public_keyfile(&m_key, path.c_str());
        if (status == 0)
            m_rsa = mbedtls_pk_get_type(&m_key) == MBEDTLS_PK_RSA ? mbedtls_pk_rsa(m_key) : nullptr;
        else if (mbedtls_x509_crt_parse_file(&m_certificate, path.c_str()) == 0)
            m_rsa = mbedtls_pk_get_type(&m_certificate.pk) == MBEDTLS_PK_RSA ? mbedtls_pk_rsa(m_certificate.pk)
                                                                             : nullptr;
        else
            return status;
        return m_rsa ? 0 : MBEDTLS_ERR_PK_TYPE_MISMATCH;
    }

    int verify(const unsigned char *digest, const std::string &signature)
    {
        if (mbedtls_rsa_get_len(m_rsa) != signature.size())
            return MBEDTLS_ERR_RSA_VERIFY_FAILED;
        mbedtls_rsa_set_padding(m_rsa, MBEDTLS_RSA_PKCS_V15, MBEDTLS_MD_NONE);
        const int status =
            mbedtls_rsa_pkcs1_verify(m_rsa, nullptr, nullptr, MBEDTLS_RSA_PUBLIC, MBEDTLS_MD_NONE, kDigestLength,
                                     digest, reinterpret_cast<const unsigned char *>(signature.data()));
        // A signature made with another key can be a number above this key's modulus: the public operation
        // refuses it, and it is as false as any other.
        if (-(-status & 0xFF80) == MBEDTLS_ERR_RSA_PUBLIC_FAILED)
            return MBEDTLS_ERR_RSA_VERIFY_FAILED;
        return status;
    }

private:
    mbedtls_pk_context m_key;
    mbedtls_x509_crt m_certificate;
    mbedtls_rsa_context *m_rsa = nullptr;
};

int32_t verifyBlock(std::string_view signedText, std::string_view publicKeyFolder)
{
    SignatureBlock block;
    if (const int status = readBlock(signedText, block); status != 0)
        return status;
    if (!isPlainKeyId(block.keyId))
        return MBEDTLS_ERR_PK_FILE_IO_ERROR;
    PublicKey key;
    if (const int status = key.load(std::string(publicKeyFolder) + block.keyId + ".pem"); status != 0)
        return status;
    const std::string original =
        std::string(signedText.substr(0, block.start)).append(signedText.substr(block.end));
    unsigned char digest[kDigestLength];
    if (const int status = digestOf(original, digest); status != 0)
        return status;
    return key.verify(digest, block.signature);
}

} // namespace

int32_t verifySignedText(std::string_view signedText, std::string_view publicKeyFolder)
{
    try {
        return verifyBlock(signedText, publicKeyFolder);
    } catch (const std::bad_alloc &) {
        return kSignOutOfMemory;
    }
}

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
