#pragma once

#include <cstdint>
#include <string>

namespace zelkit {

// Reads hexa as a lower-case hexadecimal number (only its last 16 digits count) and gives it in
// decimal, with its check key 97 - (value mod 97), from 1 to 97.
std::string decimalFromHexa(const std::string &hexa, int32_t &checkKey);

} // namespace zelkit
