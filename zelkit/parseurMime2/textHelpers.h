#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text helpers that the parser classes offer their callers as members of each class; one implementation
// behind all of them.
namespace zelkit::parser::textHelpers {

// The text without its leading and trailing blanks and TABs.
std::string trim(std::string_view text);
// Below, at or above 0 as strcmp, ignoring the case of ASCII letters; the n-byte form looks at the first n bytes
// of each at most, a NUL ending a text. A null text reads as the empty one.
int compareNoCase(const char *a, const char *b);
int compareNoCase(const char *a, const char *b, std::size_t n);
// Where pattern first stands in text, ignoring the case of ASCII letters; nullptr when it does not.
const char *findNoCase(const char *text, const char *pattern);
// Frees a block allocated with malloc and clears the reference; nothing for nullptr.
void freeBlock(char *&block);

} // namespace zelkit::parser::textHelpers
