/*
 * Case-blind byte searches over mail text: only ASCII A–Z are folded, so UTF-8 and other high
 * bytes must match exactly. beginsNoCase compares prefixes directly. LongPosFrom tests the
 * needle's first byte, then compares the rest with equalNoCase; when that first byte has no case
 * it lets memchr find the candidates.
 */
#include "mimeText.h"

#include <cstring>

namespace zelkit::mime {

namespace {

unsigned char foldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool isLetter(unsigned char c)
{
    return foldCase(c) >= 'a' && foldCase(c) <= 'z';
}

bool equalNoCase(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

bool beginsNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.data(), prefix.data(), prefix.size());
}

size_t lineEndAt(std::string_view text, size_t pos)
{
    if (pos >= text.size() || !isLineEnd(text[pos]))
        return 0;
    // CR LF counts as 2; a lone LF, a lone CR, or a CR that is the text's last byte counts as 1.
    return (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
}

size_t LongPosFrom(std::string_view needle, std::string_view text, size_t from)
{
    // These checks also keep the subtraction text.size() - needle.size() from wrapping. A from
    // beyond the last place the needle could start gives npos.
    if (needle.empty() || text.size() < needle.size() || from > text.size() - needle.size())
        return npos;
    const size_t last = text.size() - needle.size();
    const unsigned char first = static_cast<unsigned char>(needle[0]);
    const char *base = text.data();
    if (!isLetter(first)) {
        // Most needles start with a byte that has no case: let memchr skip the bulk of the text.
        size_t pos = from;
        while (pos <= last) {
            const void *hit = std::memchr(base + pos, first, last - pos + 1);
            if (!hit)
                return npos;
            pos = static_cast<size_t>(static_cast<const char *>(hit) - base);
            // memchr already matched the first byte exactly, and it has no case, so only the
            // remaining needle.size() - 1 bytes are compared.
            if (equalNoCase(base + pos + 1, needle.data() + 1, needle.size() - 1))
                return pos;
            ++pos;
        }
        return npos;
    }
    // Both sides are folded. For example, needle "Content" matches "CONTENT" because both first
    // bytes fold to 'c'.
    const unsigned char folded = foldCase(first);
    for (size_t pos = from; pos <= last; ++pos)
        if (foldCase(static_cast<unsigned char>(base[pos])) == folded
            && equalNoCase(base + pos + 1, needle.data() + 1, needle.size() - 1))
            return pos;
    return npos;
}

} // namespace zelkit::mime
