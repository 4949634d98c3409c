/*
 * Cuts the header lines off the front of a message or part text and finds where its body starts.
 * readHeaderBlock walks the text line by line, appends continuation lines to the line they follow,
 * and hands each finished line to field, which splits it at its first colon into a name and a
 * trimmed value. The walk ends at the first line shorter than two characters, or at a last line
 * without a line end.
 */
#include "headerBlock.h"

#include "mimeText.h"

namespace zelkit::parser {

namespace {

constexpr auto npos = std::string_view::npos;

bool isBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

HeaderField field(std::string line)
{
    HeaderField f;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        f.hasColon = true;
        f.name = line.substr(0, colon);
        std::string_view value = std::string_view(line).substr(colon + 1);
        if (!value.empty() && value[0] == ' ')
            value.remove_prefix(1);
        f.value = trimBlanks(value);
    }
    // Moved last, because value is a view into line and had to be copied into f.value first.
    f.line = std::move(line);
    return f;
}

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

HeaderBlock readHeaderBlock(std::string_view text, std::size_t maxContinuations, bool skipLeadingLineEnds)
{
    HeaderBlock block;
    size_t pos = 0;
    if (skipLeadingLineEnds)
        pos = std::min(text.find_first_not_of("\r\n"), text.size());
    while (true) {
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == npos) {
            block.bodyStart = pos;
            return block;
        }
        // A lone CR with two or more bytes after it: the text from pos up to it is dropped, and
        // reading resumes just past the CR.
        if (text[end] == '\r' && mime::lineEndAt(text, end) == 1 && text.size() - end - 1 >= 2) {
            pos = end + 1;
            continue;
        }
        const size_t endLength = mime::lineEndAt(text, end);
        if (end - pos < 2) {
            // An empty line (or one of a single character) closes the header.
            block.bodyStart = end + endLength;
            return block;
        }
        size_t next = end + endLength;
        // The first line reaches the end of the text, so there are no fields and the whole text is
        // body.
        if (pos == 0 && next == text.size()) {
            block.bodyStart = 0;
            return block;
        }
        std::string line(text.substr(pos, end - pos));
        // For "Subject: a\r\n b\r\n\r\n" the continuation " b" makes the line "Subject: a b", and
        // next lands on the empty line that then closes the header.
        for (size_t joined = 0; joined < maxContinuations && next < text.size() && isBlankOrTab(text[next]); ++joined) {
            size_t continuationEnd = text.find_first_of("\r\n", next + 1);
            if (continuationEnd == npos)
                continuationEnd = text.size();
            const size_t afterContinuation = continuationEnd + mime::lineEndAt(text, continuationEnd);
            // A continuation that holds only its blank is consumed and stops the joining.
            if (continuationEnd == next + 1) {
                next = afterContinuation;
                break;
            }
            line += ' ';
            line.append(text.substr(next + 1, continuationEnd - next - 1));
            next = afterContinuation;
        }
        block.fields.push_back(field(std::move(line)));
        pos = next;
    }
}

} // namespace zelkit::parser
