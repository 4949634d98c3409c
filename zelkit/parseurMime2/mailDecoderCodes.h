#pragma once

namespace zelkit::parser {

// Results of the header-word and body decoders that the message and its parts offer.
constexpr int kWordWithoutEnd = -1;      // an encoded word without its end: the value is left as it came
constexpr int kUnknownWordEncoding = -1; // a word's letter other than B, b, Q or q
constexpr int kConversionNoMemory = -9;
constexpr int kDecoderNoRoom = -202; // Base64: no text, or no room for its bytes

} // namespace zelkit::parser
