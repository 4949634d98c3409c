/*
 * Reads the header of a message or part, and the parameters of structured field values.
 * splitEntity walks the text line by line, lowering field names and joining folded lines. It
 * returns the body as a view into the given text, so that text must outlive the entity.
 * parseStructured cuts a value at its semicolons and unquotes plain parameters. It also gathers
 * RFC 2231 sections by base name and, once every parameter is read, joins and decodes them over
 * any plain parameter of the same name.
 */
#include "mimeHeader.h"

#include "mimeCharsets.h"
#include "mimeText.h"

#include <optional>

namespace zelkit::mime {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (isBlank(text.front()) || isLineEnd(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || isLineEnd(text.back())))
        text.remove_suffix(1);
    return text;
}

// A header line names its field before a colon, with printable characters and no blank; the line that begins an
// mbox file ("From " and an address) is passed over as well.
std::optional<size_t> headerColon(std::string_view line)
{
    // There are three outcomes. A field line gives the colon's index ("Subject: hi" gives 7). The
    // mbox "From " line gives npos, so the caller skips it. A line that is not a header line gives
    // no value, as with "Dear Sir:", where a blank comes before the colon.
    if (line.starts_with("From "))
        return npos;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == ':')
            return i;
        if (c <= 0x20 || c >= 0x7F)
            return std::nullopt;
    }
    return std::nullopt;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Each %XX with two hex digits becomes one byte, and a lone or malformed "%" is kept. Example:
// "r%C3%A9" gives r, 0xC3, 0xA9.
std::string percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0
            && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The sections of one parameter in RFC 2231 form ("name*0*", "name*1"...), by number.
struct ExtendedValue {
    std::map<int, std::pair<bool, std::string>> sections; // encoded or not, value
};

// "name*", "name*3" or "name*3*": the base name, the section and whether it is percent-encoded.
bool splitExtendedName(const std::string &name, std::string &base, int &section, bool &encoded)
{
    const size_t star = name.find('*');
    if (star == std::string::npos || star == 0)
        return false;
    base = name.substr(0, star);
    std::string_view rest = std::string_view(name).substr(star + 1);
    // A bare trailing star ("filename*") also means encoded, section 0; "filename*1" is section 1
    // as plain text, and "filename*0*" is section 0 encoded.
    encoded = rest.ends_with("*") || rest.empty();
    if (rest.ends_with("*"))
        rest.remove_suffix(1);
    section = 0;
    if (rest.empty())
        return true;
    // More than four digits is refused, which keeps the section within int; a refused name is kept
    // as a plain parameter under its full name.
    if (rest.size() > 4)
        return false;
    for (const char c : rest) {
        if (c < '0' || c > '9')
            return false;
        section = section * 10 + (c - '0');
    }
    return true;
}

// Sections join in numeric order because the map sorts them, and only the lowest section, when
// encoded, carries the charset'language' prefix. Example: filename*=utf-8''r%C3%A9sum%C3%A9 gives
// charset utf-8 and the UTF-8 bytes of "résumé".
std::string joinedExtended(const ExtendedValue &extended)
{
    std::string charset;
    std::string bytes;
    for (const auto &[number, section] : extended.sections) {
        std::string_view value = section.second;
        if (number == extended.sections.begin()->first && section.first) {
            // charset'language'value
            const size_t first = value.find('\'');
            const size_t second = first == npos ? npos : value.find('\'', first + 1);
            if (second != npos) {
                charset = std::string(value.substr(0, first));
                value.remove_prefix(second + 1);
            }
        }
        bytes += section.first ? percentDecoded(value) : std::string(value);
    }
    // Without a charset, or when charsetToUtf8 does not know it, the decoded bytes are returned
    // unchanged.
    if (charset.empty())
        return bytes;
    const std::optional<std::string> utf8 = charsetToUtf8(bytes, charset);
    return utf8 ? *utf8 : bytes;
}

} // namespace

// Names are stored lowered, so a mixed-case name never matches. The search is linear, and the
// first of repeated fields wins.
const std::string *MimeEntity::field(std::string_view name) const
{
    for (const HeaderField &f : fields)
        if (f.name == name)
            return &f.value;
    return nullptr;
}

MimeEntity splitEntity(std::string_view text)
{
    MimeEntity entity;
    size_t pos = 0;
    // Each pass takes one line; lineEndAt gives the length of the line end found at end, and the
    // next line starts after it.
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && !isLineEnd(text[end]))
            ++end;
        const size_t endLength = lineEndAt(text, end);
        const std::string_view line = text.substr(pos, end - pos);
        // An empty line ends the header, and the body starts after its line end.
        if (line.empty()) {
            entity.body = text.substr(end + endLength);
            entity.hasBody = true;
            return entity;
        }
        // The folding blank stays in the joined value, and a folded line before any field is
        // dropped.
        if (isBlank(line[0])) {
            // A folded line continues the field before it.
            if (!entity.fields.empty())
                entity.fields.back().value.append(line);
        } else if (const std::optional<size_t> colon = headerColon(line)) {
            // The mbox "From " line gives npos and adds no field.
            if (*colon != npos) {
                std::string_view value = line.substr(*colon + 1);
                while (!value.empty() && isBlank(value.front()))
                    value.remove_prefix(1);
                entity.fields.push_back({ lowered(line.substr(0, *colon)), std::string(value) });
            }
        } else {
            // A line that is no header line ends the header and begins the body.
            entity.body = text.substr(pos);
            entity.hasBody = true;
            return entity;
        }
        pos = end + endLength;
    }
    // With no empty line and no non-header line, everything was header and hasBody stays false.
    return entity;
}

std::string StructuredValue::parameter(const std::string &name) const
{
    const auto found = parameters.find(name);
    // An absent parameter and an empty one both give an empty string.
    return found == parameters.end() ? std::string() : found->second;
}

StructuredValue parseStructured(std::string_view text)
{
    StructuredValue result;
    // Example: 'text/plain; charset="utf-8"' gives the value "text/plain" and the parameter
    // charset = utf-8.
    size_t pos = text.find(';');
    result.value = lowered(trimmed(text.substr(0, pos)));
    std::map<std::string, ExtendedValue> extended;
    while (pos != npos && pos < text.size()) {
        ++pos; // past the ";"
        const size_t equals = text.find_first_of("=;", pos);
        // A segment without "=" is skipped up to the next semicolon, and ends the loop when none
        // follows.
        if (equals == npos || text[equals] == ';') {
            pos = equals;
            continue;
        }
        const std::string name = lowered(trimmed(text.substr(pos, equals - pos)));
        pos = equals + 1;
        while (pos < text.size() && (isBlank(text[pos]) || isLineEnd(text[pos])))
            ++pos;
        std::string value;
        // A quoted value may hold semicolons: a backslash takes the next character as it is, and
        // line ends inside are dropped. Anything after the closing quote, up to the next
        // semicolon, is ignored.
        if (pos < text.size() && text[pos] == '"') {
            for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
                if (text[pos] == '\\' && pos + 1 < text.size())
                    ++pos;
                if (!isLineEnd(text[pos]))
                    value += text[pos];
            }
            pos = text.find(';', pos);
        } else {
            const size_t end = text.find(';', pos);
            value = std::string(trimmed(text.substr(pos, end == npos ? npos : end - pos)));
            pos = end;
        }
        std::string base;
        int section = 0;
        bool encoded = false;
        // emplace keeps the first of repeated names, both for plain parameters and for a repeated
        // section number.
        if (splitExtendedName(name, base, section, encoded))
            extended[base].sections.emplace(section, std::make_pair(encoded, std::move(value)));
        else if (!name.empty())
            result.parameters.emplace(name, std::move(value));
    }
    // The RFC 2231 form of a parameter is the better one when a plain form is given too.
    for (const auto &[name, value] : extended)
        result.parameters[name] = joinedExtended(value);
    return result;
}

} // namespace zelkit::mime
