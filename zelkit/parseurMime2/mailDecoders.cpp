#include "mailDecoders.h"

#include "CharsetConverter.h"
#include "mimeText.h"
#include "mimeTransferDecoding.h"
#include "status.h"

namespace zelkit::parser {

namespace {

// Whether charset, compared without case, is the beginning of name (the empty text is the beginning of any).
bool beginsName(std::string_view charset, std::string_view name)
{
    return mime::beginsNoCase(name, charset);
}

} // namespace

// The splitter's quoted-printable decoder is reused. It differs from the letter of the old parser on malformed
// escapes only: "=" with two characters that are not hexadecimal digits stays as text instead of becoming an
// arbitrary byte, and a lower-case second digit gives its true value (the old reckoning added 32), so that
// "=3d" is "=" as it is everywhere else.
std::string decodeQuotedPrintable(std::string_view text, bool underscoreIsBlank)
{
    return mime::Convert7bitsToWin(text, underscoreIsBlank);
}

std::string decodeBase64(std::string_view text)
{
    return mime::Decode64(text.substr(0, text.find('=')));
}

int decodeQuotedPrintable(std::string_view text, bool underscoreIsBlank, std::string &bytes)
{
    bytes.clear();
    // Quoted-printable has no status for a lack of memory: the text then decodes to nothing.
    guarded([&] { bytes = decodeQuotedPrintable(text, underscoreIsBlank); return 0; });
    return 0;
}

int decodeBase64(std::string_view text, std::string &bytes)
{
    bytes.clear();
    if (!text.data())
        return kDecoderNoRoom;
    return guarded([&] { bytes = decodeBase64(text); return 0; }, kDecoderNoRoom);
}

int convertMailHeader(std::string_view charset, char letter, std::string_view encoded, std::string &decoded)
{
    decoded.clear();
    return guarded(
        [&] {
            std::string bytes;
            if (letter == 'B' || letter == 'b')
                bytes = decodeBase64(encoded);
            else if (letter == 'Q' || letter == 'q')
                bytes = decodeQuotedPrintable(encoded, true);
            else
                return kUnknownWordEncoding;
            // A header text ends at its first NUL.
            bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
            CharsetConverterCharset::listeCharset origin = CharsetConverterCharset::Unchanged;
            if (beginsName(charset, "UTF-8"))
                origin = CharsetConverterCharset::UTF8;
            else if (!beginsName(charset, "ISO-8859-1") && beginsName(charset, "ISO-8859-2"))
                origin = CharsetConverterCharset::ISO8859_2;
            return CharsetConverter::convertText(origin, bytes, decoded) == 0 ? 0 : kConversionNoMemory;
        },
        kConversionNoMemory);
}

namespace {

// decodeMailHeader: the decoded value into out, value itself untouched.
int decodeWords(const std::string &value, std::string &out)
{
    constexpr auto npos = std::string::npos;
    out.reserve(value.size());
    size_t pos = 0;
    while (pos < value.size()) {
        const size_t equals = value.find('=', pos);
        if (equals == npos) {
            out.append(value, pos);
            break;
        }
        if (equals + 1 >= value.size() || value[equals + 1] != '?') {
            out.append(value, pos, equals + 1 - pos);
            pos = equals + 1;
            continue;
        }
        out.append(value, pos, equals - pos);
        // "=?" charset "?" letter ... "?" text "?=": the end is the first "?=" after two more question marks.
        const size_t charsetEnd = value.find('?', equals + 2);
        const size_t letterEnd = charsetEnd == npos ? npos : value.find('?', charsetEnd + 1);
        const size_t end = letterEnd == npos ? npos : value.find("?=", letterEnd + 1);
        if (end == npos)
            return kWordWithoutEnd;
        if (end == letterEnd + 1) {
            // No encoded text: the word is plain text from its "?" on.
            pos = equals + 1;
            continue;
        }
        const std::string_view word(value);
        std::string decoded;
        const int status = convertMailHeader(word.substr(equals + 2, charsetEnd - equals - 2), value[charsetEnd + 1],
                                             word.substr(letterEnd + 1, end - letterEnd - 1), decoded);
        if (status == kConversionNoMemory)
            return status;
        out += decoded; // empty for an unknown letter: the word is dropped
        pos = end + 2;
    }
    return 0;
}

} // namespace

int decodeMailHeader(std::string &value)
{
    std::string out;
    const int status = guarded([&] { return decodeWords(value, out); }, kConversionNoMemory);
    if (status == 0)
        value = std::move(out);
    return status;
}

} // namespace zelkit::parser
