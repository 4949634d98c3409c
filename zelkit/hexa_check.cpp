#include "hexa_check.h"

namespace zelkit {

std::string decimalFromHexa(const std::string &hexa, int32_t &checkKey)
{
    // No digit is refused: upper-case letters and other bytes give values of their own, and
    // the arithmetic wraps at 64 bits (16^16 is 0), as peers computing the same key expect.
    uint64_t value = 0;
    uint64_t weight = 1;
    for (auto it = hexa.rbegin(); it != hexa.rend(); ++it) {
        const uint64_t code = static_cast<unsigned char>(*it);
        const uint64_t digit = code > 96 ? code - 87 : code - 48;
        value += digit * weight;
        weight *= 16;
    }
    checkKey = static_cast<int32_t>(97 - value % 97);
    return std::to_string(value);
}

} // namespace zelkit
