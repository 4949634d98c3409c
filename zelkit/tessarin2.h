#pragma once

// The text signature: a text signed with the user's RSA key (SHA-512, PKCS#1 v1.5 over the raw
// digest), handed back unchanged with a signature block at its end or, for a patient document,
// in front of its closing "****FIN****" line.

#include <cstdint>
#include <string>
#include <string_view>

namespace zelkit {

// Status codes of the signature besides 0 and mbed TLS's own (negative) codes.
enum : int32_t {
    kSignMissingArgument = -39,  // a text, result, key name, key folder or password is missing
    kSignOutOfMemory = -127,
    kSignPathTooLong = -200,     // key folder and key name too long for a key file path
    kSignNoBlock = -404,         // no signature block, or one not as the signature writes it
    kSignShortMode = -131,       // the block ends before its mode
    kSignUnknownMode = -132,     // a mode the check does not know
    kSignBadLength = -133,       // the signature is not the 512 bytes of a network key
};

// The key file is keyFolder + key id + ".key", the key id being the key name, "." and the year
// text (Tessarin2) or the key name alone (Tessarin3). intelligent 0 appends the block; any other
// value places it before a closing "****FIN****". A non-zero notary number is written into the
// block. On failure result is empty and the status is non-zero.
int32_t Tessarin2(const char *text, std::string *result, const char *keyName, const char *keyFolder,
                  const char *password, int32_t intelligent, int32_t notary);
int32_t Tessarin3(const char *text, std::string *result, const char *keyName, const char *keyFolder,
                  const char *password, int32_t intelligent, int32_t notary);

// Checks the last signature block of signedText: the text without the block, normalised as for signing, must carry
// the PKCS#1 v1.5 signature of its SHA-512 digest by the key of the block's key id, whose public key (a PEM public
// key or certificate) is publicKeyFolder + key id + ".pem". 0 when it does; kSignNoBlock, kSignShortMode,
// kSignUnknownMode or kSignBadLength for a block that cannot be read; an mbed TLS code when the key cannot be had
// (a key id that is no plain key name counts as a missing file) or the signature does not match
// (MBEDTLS_ERR_RSA_VERIFY_FAILED).
int32_t verifySignedText(std::string_view signedText, std::string_view publicKeyFolder);

} // namespace zelkit
