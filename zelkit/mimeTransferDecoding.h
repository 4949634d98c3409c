#pragma once

#include <functional>
#include <string>
#include <string_view>

// Content-transfer decoders of the MIME splitter (RFC 2045) and of encoded words (RFC 2047).
// Neither fails on bad input: what cannot be decoded is skipped or kept, as said below.
namespace zelkit::mime {

// Decode64: Base64 of RFC 4648. Bytes outside the alphabet (line ends, blanks, junk) are skipped; a final group
// of two or three characters gives one or two bytes, and "=" ends a group so that padded chunks run on.
std::string Decode64(std::string_view encoded);

// Convert7bitsToWin: quoted-printable. "=" with two hexadecimal digits of either case gives their byte, "=" at the
// end of a line joins it to the next; a malformed escape keeps its "=" as text. In an encoded word (qWord) every
// "_" is a blank.
std::string Convert7bitsToWin(std::string_view encoded, bool qWord = false);

// Takes decoded bytes as they come; false when it could not, which ends the decoding.
using ByteSink = std::function<bool(std::string_view)>;

// The same bytes as Decode64 and Convert7bitsToWin give, handed to sink piece by piece, each piece a few hundred
// KiB at most: a large body is never held decoded whole. False when sink refused a piece.
bool Decode64To(std::string_view encoded, const ByteSink &sink);
bool Convert7bitsToWinTo(std::string_view encoded, const ByteSink &sink);

} // namespace zelkit::mime
