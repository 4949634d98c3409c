#include "mimeHeaderWords.h"

#include "mimeText.h"
#include "mimeTransferDecoding.h"

namespace zelkit {

namespace {

constexpr size_t kCharsetNameLimit = 100;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool allBlank(std::string_view s)
{
    for (const char c : s)
        if (!isBlank(c))
            return false;
    return true;
}

bool hasBlank(std::string_view s)
{
    return s.find_first_of(" \t\r\n") != std::string_view::npos;
}

int charsetCode(std::string_view charset, int previous)
{
    charset = charset.substr(0, kCharsetNameLimit);
    if (mime::LongPosFrom("iso-8859-1", charset) != mime::npos)
        return kCharsetIso8859_1;
    if (mime::LongPosFrom("utf-8", charset) != mime::npos)
        return kCharsetUtf8;
    return previous;
}

} // namespace

int LowDeISOChaine(std::string_view text, std::string &result)
{
    result.clear();
    int code = kCharsetUnknown;
    size_t pos = 0;
    bool afterWord = false;
    while (pos < text.size()) {
        const size_t start = text.find("=?", pos);
        const size_t charsetEnd = start == mime::npos ? mime::npos : text.find('?', start + 2);
        const size_t encodingEnd = charsetEnd == mime::npos ? mime::npos : text.find('?', charsetEnd + 1);
        const size_t wordEnd = encodingEnd == mime::npos ? mime::npos : text.find("?=", encodingEnd + 1);
        if (wordEnd == mime::npos) {
            result.append(text, pos);
            break;
        }
        const std::string_view charset = text.substr(start + 2, charsetEnd - start - 2);
        const std::string_view encoding = text.substr(charsetEnd + 1, encodingEnd - charsetEnd - 1);
        if (charset.empty() || encoding.empty() || hasBlank(charset) || hasBlank(encoding)) {
            // Not an encoded word: its "=?" is plain text.
            result.append(text, pos, start + 2 - pos);
            pos = start + 2;
            afterWord = false;
            continue;
        }
        // Read as every mail reader shows them (RFC 2047): the blanks between two encoded words belong to neither,
        // and "_" in a Q word is a blank, so that a subject or name sent as several words reads as the one text.
        const std::string_view between = text.substr(pos, start - pos);
        if (!(afterWord && allBlank(between)))
            result.append(between);
        const std::string_view encoded = text.substr(encodingEnd + 1, wordEnd - encodingEnd - 1);
        std::string decoded
            = (encoding == "B" || encoding == "b") ? mime::Decode64(encoded) : mime::Convert7bitsToWin(encoded, true);
        result.append(decoded, 0, decoded.find('\0'));
        code = charsetCode(charset, code);
        pos = wordEnd + 2;
        afterWord = true;
    }
    return code;
}

} // namespace zelkit
