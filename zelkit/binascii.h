#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelkit {

// Printable armour of encrypted bytes, framed by "#BINASCII1#" and "#ENDBINASCII1#": a length field,
// groups of four characters of the network's 64-character alphabet and a check word, in lines of 60
// and then 61 characters.

// The length of the armour block of size bytes, line ends included.
std::size_t armourLength(std::size_t size);

// Appends the armour block of the bytes, ending with its line end, to out.
void BinToASCII(std::string_view data, std::string &out);

// Decodes the first armour block found in text into data. 0 on success; -4 when there is no block or
// it is malformed (data left empty); -3 when the check word does not match (data holds the decoded
// bytes, which the caller discards).
int ASCIIToBin(std::string_view text, std::string &data);

} // namespace zelkit
