#pragma once

#include "zelkit_visibility.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelkit::parser {

namespace CharsetConverterCharset {
// Origin charsets; any other value copies the text unchanged.
enum listeCharset { UTF8 = 0, ISO8859_2 = 1, Unchanged = 2 };
} // namespace CharsetConverterCharset

// Results of the charset converter.
constexpr int kConverterNoMemory = -401;
constexpr int kConverterNoOrigin = -402;

// Turns a text in UTF-8 or ISO-8859-2 into ISO-8859-1, one output byte per input character, so that the message
// parser hands out single-byte texts. The conversion stops at the first NUL of the origin, so the converted text is
// never longer than the origin. Made for one conversion.
class ZELKIT_API CharsetConverter
{
public:
    int setOrigineCharset(CharsetConverterCharset::listeCharset charset);
    // Keeps a copy of text up to its first NUL; -401 when memory fails.
    int setOrigine(std::string_view text);
    // 0, -402 without an origin, -401 when memory fails.
    int convert();
    const std::string &getConverted() const { return m_converted; }
    // The converted text's length, and its copy with a NUL into a buffer of that length plus one byte (-401
    // without a buffer).
    int getConvertedLenght(std::size_t &length) const;
    int getConverted(char *destination) const;
    // Frees both texts; the converter can be given a new origin.
    int destroy();
    // Back to a new converter: no texts, and the text copied unchanged until a charset is set.
    int init();
    // Frees a block that was allocated with malloc and clears the reference; nothing for nullptr.
    static void myFree(char *&block);

    // The whole conversion at once (0 or -401).
    static int convertText(CharsetConverterCharset::listeCharset charset, std::string_view text, std::string &converted);

    // One UTF-8 character at cursor (a lead byte with up to three continuation bytes, or a single byte), which
    // the cursor moves past: its ISO-8859-1 byte, or 0xA1 when it has none.
    static unsigned char convertCharUT8ToIso8859_1(std::string_view text, std::size_t &cursor);
    // The converter's own ISO-8859-2 table: letters without an ISO-8859-1 equivalent become their base letter.
    static unsigned char convertCharISO8859_2ToIso8859_1(unsigned char byte);

private:
    CharsetConverterCharset::listeCharset m_charset = CharsetConverterCharset::Unchanged;
    std::optional<std::string> m_origine;
    std::string m_converted;
};

} // namespace zelkit::parser
