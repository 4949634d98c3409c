#pragma once

// The text signature: a text signed with the user's RSA key (SHA-512, PKCS#1 v1.5 over the raw
// digest), handed back unchanged with a signature block at its end or, for a patient document,
// in front of its closing "****FIN****" line.

#include <cstdint>
#include <string>

namespace zelkit {

// Status codes of the signature besides 0 and mbed TLS's own (negative) codes.
enum : int32_t {
    kSignMissingArgument = -39,  // a text, result, key name, key folder or password is missing
    kSignOutOfMemory = -127,
    kSignPathTooLong = -200,     // key folder and key name too long for a key file path
};

// The key file is keyFolder + key id + ".key", the key id being the key name, "." and the year
// text (Tessarin2) or the key name alone (Tessarin3). intelligent 0 appends the block; any other
// value places it before a closing "****FIN****". A non-zero notary number is written into the
// block. On failure result is empty and the status is non-zero.
int32_t Tessarin2(const char *text, std::string *result, const char *keyName, const char *keyFolder,
                  const char *password, int32_t intelligent, int32_t notary);
int32_t Tessarin3(const char *text, std::string *result, const char *keyName, const char *keyFolder,
                  const char *password, int32_t intelligent, int32_t notary);

} // namespace zelkit
