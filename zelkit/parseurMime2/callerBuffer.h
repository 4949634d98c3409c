#pragma once

#include <cstring>
#include <string_view>

namespace zelkit::parser {

// Texts handed out as the library's C callers take them: copied with a NUL into a buffer that the caller sized from
// the matching length operation, plus one byte. nullCode when there is no buffer.
inline int copyToCaller(std::string_view value, char *destination, int nullCode)
{
    if (!destination)
        return nullCode;
    std::memcpy(destination, value.data(), value.size());
    destination[value.size()] = '\0';
    return 0;
}

} // namespace zelkit::parser
