/*
 * Turns an HTML body into plain text lines, each ended by CRLF. htmlToText scans from one "<" to
 * the next. Text between tags has its character references decoded into UTF-8 and goes to
 * TextLines, which folds white space. Tags, matched by lower-cased name, start a line, a paragraph
 * or a table cell. Comments and script or style content are passed over at once, while head and
 * title are counted by depth so their text is dropped until they close.
 */
#include "mimeHtmlText.h"

#include "mimeCharsets.h"
#include "mimeText.h"

#include <algorithm>
#include <vector>

namespace zelkit::mime {

namespace {

struct NamedReference {
    std::string_view name;
    char32_t codePoint;
};

// The references that French mail uses; others stay as written.
constexpr NamedReference kNamedReferences[] = { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' },
    { "apos", '\'' }, { "nbsp", 0xA0 }, { "eacute", 0xE9 }, { "egrave", 0xE8 }, { "ecirc", 0xEA }, { "euml", 0xEB },
    { "agrave", 0xE0 }, { "acirc", 0xE2 }, { "auml", 0xE4 }, { "ccedil", 0xE7 }, { "icirc", 0xEE }, { "iuml", 0xEF },
    { "ocirc", 0xF4 }, { "ouml", 0xF6 }, { "ugrave", 0xF9 }, { "ucirc", 0xFB }, { "uuml", 0xFC }, { "Eacute", 0xC9 },
    { "Egrave", 0xC8 }, { "Ecirc", 0xCA }, { "Agrave", 0xC0 }, { "Ccedil", 0xC7 }, { "oelig", 0x153 },
    { "euro", 0x20AC }, { "laquo", 0xAB }, { "raquo", 0xBB }, { "copy", 0xA9 }, { "reg", 0xAE }, { "deg", 0xB0 },
    { "middot", 0xB7 }, { "hellip", 0x2026 }, { "lsquo", 0x2018 }, { "rsquo", 0x2019 }, { "ldquo", 0x201C },
    { "rdquo", 0x201D }, { "ndash", 0x2013 }, { "mdash", 0x2014 }, { "times", 0xD7 } };

// Elements whose content is not text to read.
constexpr std::string_view kRawSkipped[] = { "script", "style" };
// These are counted by depth instead: tags inside them are still read, but their text is dropped.
constexpr std::string_view kSkipped[] = { "head", "title" };
// Elements that stand apart from the text around them by a blank line, and by a line break.
constexpr std::string_view kParagraphs[] = { "p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "table",
    "blockquote", "pre", "hr" };
constexpr std::string_view kBlocks[] = { "div", "tr", "li", "dt", "dd", "address", "section", "article", "header",
    "footer", "center", "form", "fieldset", "nav", "aside", "main", "figure", "caption" };

template <size_t N> bool isOneOf(std::string_view name, const std::string_view (&names)[N])
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The lines of the text as they are made.
class TextLines {
public:
    // A run of white space becomes one blank, written only when a later character follows on the
    // same line, and white space at a line start is dropped. Example: "  a \n b " gives "a b". A
    // non-breaking space arrives as UTF-8 bytes, so it is kept.
    void text(std::string_view bytes)
    {
        for (const char c : bytes) {
            if (isHtmlSpace(c)) {
                m_space = !m_line.empty();
                continue;
            }
            if (m_space)
                m_line += ' ';
            m_space = false;
            m_line += c;
        }
    }
    // Always ends the line, even an empty one, so two <br> in a row leave an empty line.
    void lineBreak()
    {
        m_lines.push_back(std::move(m_line));
        m_line.clear();
        m_space = false;
    }
    // Ends the line only when it has text, so nested blocks give no empty lines.
    void block()
    {
        if (!m_line.empty())
            lineBreak();
    }
    // Leaves one empty line after earlier text but never two. Example: "<p>a</p><p>b</p>" gives
    // "a", "", "b", and finish drops the trailing empty line.
    void paragraph()
    {
        block();
        if (!m_lines.empty() && !m_lines.back().empty())
            m_lines.emplace_back();
    }
    // Cells on one row are kept apart by one blank, so <td>a</td><td>b</td> gives "a b".
    void cell()
    {
        m_space = !m_line.empty();
    }
    // Empty lines at both ends are dropped, and empty input gives an empty string.
    std::string finish()
    {
        block();
        while (!m_lines.empty() && m_lines.back().empty())
            m_lines.pop_back();
        size_t first = 0;
        while (first < m_lines.size() && m_lines[first].empty())
            ++first;
        std::string out;
        for (size_t i = first; i < m_lines.size(); ++i)
            out.append(m_lines[i]).append("\r\n");
        return out;
    }

private:
    std::vector<std::string> m_lines;
    std::string m_line;
    bool m_space = false;
};

// The character reference at pos ("&...;"), appended to out; the length it takes, 0 when there is none.
size_t reference(std::string_view html, size_t pos, std::string &out)
{
    // The semicolon must come within 32 characters of the "&", so an ordinary "&" is not read up
    // to a far-off semicolon.
    const size_t semicolon = html.find(';', pos);
    if (semicolon == npos || semicolon - pos > 32)
        return 0;
    const std::string_view body = html.substr(pos + 1, semicolon - pos - 1);
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        // At most eight digits keep the value within char32_t.
        if (digits.empty() || digits.size() > 8)
            return 0;
        char32_t cp = 0;
        for (const char c : digits) {
            int d = (c >= '0' && c <= '9') ? c - '0' : -1;
            if (hex && d < 0 && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            if (hex && d < 0 && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0)
                return 0;
            cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        }
        // Example: "&#233;" gives 233, written as C3 A9, and the call returns 6; "&#150;" gives
        // the Windows-1252 dash U+2013. Zero, surrogates and values above U+10FFFF give U+FFFD.
        if (cp >= 0x80 && cp < 0xA0)
            // As browsers do: these numbers name the Windows-1252 characters.
            out += windows1252ToUtf8(std::string(1, static_cast<char>(cp)));
        else
            appendUtf8(out, (cp == 0 || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) ? 0xFFFD : cp);
        return semicolon - pos + 1;
    }
    // Names match with case, so "&Eacute;" and "&eacute;" differ. An unknown name returns 0, and
    // its "&" is copied as text.
    for (const NamedReference &named : kNamedReferences)
        if (named.name == body) {
            appendUtf8(out, named.codePoint);
            return semicolon - pos + 1;
        }
    return 0;
}

// Text with its references decoded.
std::string decodedText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t taken = text[pos] == '&' ? reference(text, pos, out) : 0;
        if (taken) {
            pos += taken;
        } else {
            out += text[pos++];
        }
    }
    return out;
}

// The end of the tag that opens at pos: its ">", quoted attribute values passed over; npos when it has none.
size_t tagEnd(std::string_view html, size_t pos)
{
    char quote = 0;
    for (size_t i = pos + 1; i < html.size(); ++i) {
        if (quote) {
            if (html[i] == quote)
                quote = 0;
        } else if (html[i] == '"' || html[i] == '\'') {
            // A quote opens a value only after "=" or white space, so an apostrophe inside a word
            // cannot hide the ">" after it. In <a title="x>y">, the first ">" is passed over.
            if (html[i - 1] == '=' || isHtmlSpace(html[i - 1]))
                quote = html[i];
        } else if (html[i] == '>') {
            return i;
        }
    }
    return npos;
}

std::string tagName(std::string_view tag)
{
    std::string name;
    for (const char c : tag) {
        // Example: <BR/> gives "br".
        if (isHtmlSpace(c) || c == '/' || c == '>')
            break;
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

} // namespace

std::string htmlToText(std::string_view html)
{
    TextLines lines;
    // Depth of open head and title elements; text is written only at depth 0.
    int skipped = 0;
    size_t pos = 0;
    while (pos < html.size()) {
        const size_t open = html.find('<', pos);
        if (skipped == 0)
            lines.text(decodedText(html.substr(pos, open == npos ? npos : open - pos)));
        if (open == npos)
            break;
        pos = open;
        // A comment with no end drops the rest of the document.
        if (html.substr(pos, 4) == "<!--") {
            const size_t close = html.find("-->", pos + 4);
            pos = close == npos ? html.size() : close + 3;
            continue;
        }
        const bool closing = pos + 1 < html.size() && html[pos + 1] == '/';
        const size_t nameStart = pos + (closing ? 2 : 1);
        // Declarations such as <!DOCTYPE> and <?xml ?> are read as tags with an empty name and
        // ignored, while "</!" is text.
        const bool declaration = nameStart < html.size() && (html[nameStart] == '!' || html[nameStart] == '?');
        if (nameStart >= html.size() || !(isAsciiLetter(html[nameStart]) || (declaration && !closing))) {
            // A "<" that opens no tag is text.
            if (skipped == 0)
                lines.text("<");
            ++pos;
            continue;
        }
        const size_t end = tagEnd(html, pos);
        // A tag with no ">" ends the reading, and the rest of the document is dropped.
        if (end == npos)
            break;
        const std::string name = declaration ? std::string() : tagName(html.substr(nameStart, end - nameStart));
        pos = end + 1;
        if (!closing && isOneOf(name, kRawSkipped)) {
            // Their content is not HTML: it runs to the closing tag.
            const std::string closeTag = "</" + name;
            // If LongPosFrom finds no closing tag from pos, the rest of the document is dropped.
            const size_t close = LongPosFrom(closeTag, html, pos);
            const size_t closeEnd = close == npos ? npos : html.find('>', close);
            pos = closeEnd == npos ? html.size() : closeEnd + 1;
            continue;
        }
        if (isOneOf(name, kSkipped)) {
            // A stray closing tag cannot bring the depth below zero.
            skipped = std::max(0, skipped + (closing ? -1 : 1));
            continue;
        }
        if (skipped > 0)
            continue;
        // Paragraph and block elements act on both their opening and closing tags, so the text
        // around them lands on separate lines.
        if (name == "br")
            lines.lineBreak();
        else if (isOneOf(name, kParagraphs))
            lines.paragraph();
        else if (isOneOf(name, kBlocks)) {
            lines.block();
            // Each opening li starts its line with "- ".
            if (name == "li" && !closing)
                lines.text("- ");
        } else if ((name == "td" || name == "th") && !closing)
            lines.cell();
    }
    return lines.finish();
}

} // namespace zelkit::mime
