#pragma once

#include "cryptounix.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelkit {

// Tools for the key files themselves, as the network's key installer and support use them.

// Checks the key file at keyFilePath: 0 when its stored CRC and its key stream's agree, -3000 when they differ,
// -43 when there is no such file, else the check's code (VerifyCRC).
int VerificationCRCClefs(const std::string &keyFilePath);

// Stores the CRC of a user's key stream in the header of the user's key file of a year (0: the current year, else
// a full year), once the file has passed the check (GetCRC32); the code of the failing step, else 0.
int SetCRC32(std::string_view user, std::string_view keyFolder, int32_t year,
             const LocalTimeSource &now = systemLocalTime);

// Prints the report of the key file at keyFilePath on standard output: its CRC check, then every header field, and
// with verbose the reserved words. -100 when there is no such file, -6 when it is shorter than a key header, a file
// code, else 0.
int infoclefs(const std::string &keyFilePath, bool verbose);

} // namespace zelkit
