/*
 * Holds one MIME part: its raw text, its unfolded header lines, the fields read from its
 * Content-Type, Content-Transfer-Encoding, Content-Disposition and Content-ID headers, its encoded
 * body with a decoded copy, and a list of alternative views. parseContent fills the headers and
 * body from raw text through readHeaderBlock. Header getters call parseIfNeeded first, so parsing
 * happens on first access while m_needsParse is set. Decoding is lazy as well: makeDecodedCurrent
 * decodes by transfer encoding once, then brings text/plain in UTF-8, ISO-8859-2 or US-ASCII to
 * ISO-8859-1. Each allocating step runs inside guarded, whose second argument is the status
 * returned when the work fails.
 */
#include "mailpart.h"

#include "CharsetConverter.h"
#include "headerBlock.h"
#include "mailDecoders.h"
#include "mimeText.h"
#include "status.h"

namespace zelkit::parser {

namespace {

constexpr auto npos = std::string_view::npos;
// Continuation lines joined into one header line of a part.
constexpr std::size_t kPartContinuations = 30;

enum class Parameter { FileName, Name, Charset, Boundary, Other };

// A parameter name without its last character is compared with the beginning of the known names, so that
// "charset", "chars" and "charset " all count as charset, and a one-letter name as filename.
Parameter parameterKind(std::string_view name)
{
    if (name.empty())
        return Parameter::Other;
    const std::string_view stem = name.substr(0, name.size() - 1);
    constexpr std::pair<std::string_view, Parameter> known[] = { { "filename", Parameter::FileName },
                                                                 { "name", Parameter::Name },
                                                                 { "charset", Parameter::Charset },
                                                                 { "boundary", Parameter::Boundary } };
    // Order matters: a one-letter name has an empty stem, which begins every entry, so filename,
    // listed first, wins.
    for (const auto &[fixed, kind] : known)
        if (stem.size() <= fixed.size() && mime::beginsNoCase(fixed, stem))
            return kind;
    return Parameter::Other;
}

// Reads a header value of the form first-segment; name=value; name="value": calls found (kind, value) for each
// parameter and returns the first segment. Leading characters of skip are passed over before every segment.
// A quoted value runs to its closing quote, ";" included; an unquoted one to the next ";", and for a boundary
// that no ";" follows, to the next blank.
template <typename Found>
std::string_view scanParameters(std::string_view value, const char *skip, Found found)
{
    size_t pos = std::min(value.find_first_not_of(skip), value.size());
    size_t segmentEnd = value.find(';', pos);
    const std::string_view first = value.substr(pos, segmentEnd == npos ? npos : segmentEnd - pos);
    while (segmentEnd != npos) {
        pos = std::min(value.find_first_not_of(skip, segmentEnd + 1), value.size());
        segmentEnd = value.find(';', pos);
        const size_t equals = value.find('=', pos);
        // A segment with no "=" before its ";" is not a parameter and is passed over; with no
        // further ";", segmentEnd is npos, which no position exceeds.
        if (equals == npos || equals > segmentEnd)
            continue;
        const Parameter kind = parameterKind(value.substr(pos, equals - pos));
        // Every opening quote is skipped, so start > equals + 1 means the value was quoted.
        size_t start = std::min(value.find_first_not_of('"', equals + 1), value.size());
        size_t end;
        if (start > equals + 1) {
            end = std::min(value.find('"', start), value.size());
            // The next ";" is searched from the closing quote, so a ";" inside the quotes does not
            // end the segment: boundary="a;b"; x=1 gives a;b.
            segmentEnd = value.find(';', end);
        } else if (segmentEnd != npos) {
            end = segmentEnd;
        } else {
            // Unquoted values keep any trailing blanks; only a last boundary is cut at a blank, so
            // "boundary=xyz rest" gives xyz.
            end = kind == Parameter::Boundary ? std::min(value.find(' ', start), value.size()) : value.size();
        }
        found(kind, value.substr(start, end - start));
    }
    return first;
}

} // namespace

int MailPart::initFromMultiPartContent(std::string_view text)
{
    return guarded(
        [&] {
            m_raw = text;
            return parseContent(m_raw);
        },
        kPartNoMemory);
}

int MailPart::initFromSinglePartContent(std::string_view text, std::string_view contentType,
                                        std::string_view transferEncoding, std::string_view disposition)
{
    return guarded(
        [&] {
            // The setters ignore empty values, so a header the message lacks leaves the part's
            // earlier value.
            setContentType(contentType);
            setContentEncoding(transferEncoding);
            setContentDisposition(disposition);
            m_raw = text;
            // Raw and encoded text are the same here: the whole text is body, and no header lines
            // are recorded.
            setEncodedContent(text);
            // Its headers are the message's: reading its body as part headers would give nonsense.
            m_needsParse = false;
            return 0;
        },
        kPartNoMemory);
}

int MailPart::parseContent(std::string_view text)
{
    return guarded(
        [&] {
            // Without skipping, a part that starts with an empty line has no headers, and its body
            // starts after that line.
            const HeaderBlock block = readHeaderBlock(text, kPartContinuations, false);
            m_headerLines.clear();
            for (const HeaderField &field : block.fields) {
                // Every unfolded line is kept, including one without a colon, so the header
                // getters see all of them.
                m_headerLines.add(field.line);
                if (!field.hasColon)
                    continue;
                // Names match whole, without case; a repeated field overwrites the earlier value
                // unless its own value is empty.
                if (mime::equalsNoCase(field.name, "Content-Type"))
                    setContentType(field.value);
                else if (mime::equalsNoCase(field.name, "Content-Transfer-Encoding"))
                    setContentEncoding(field.value);
                else if (mime::equalsNoCase(field.name, "Content-Disposition"))
                    setContentDisposition(field.value);
                else if (mime::equalsNoCase(field.name, "Content-ID"))
                    setContentID(field.value);
            }
            // The whole body, NUL bytes included: a binary body is not cut short.
            setEncodedContent(text.substr(block.bodyStart));
            // The body changed, so the next decoded read decodes it again.
            m_decodedCurrent = false;
            m_needsParse = false;
            return 0;
        },
        kPartNoMemory);
}

int MailPart::setContentType(std::string_view value)
{
    if (value.empty())
        return 0;
    return guarded(
        [&] {
            m_contentTypeValue = value;
            // Only the first segment, before any ";", is the content type; filename and unknown
            // parameters are ignored here, and a parameter that is absent leaves the earlier name,
            // charset or boundary.
            m_contentType = scanParameters(value, " \t", [this](Parameter kind, std::string_view v) {
                if (kind == Parameter::Name)
                    m_name = v;
                else if (kind == Parameter::Charset)
                    m_charset = v;
                else if (kind == Parameter::Boundary)
                    m_boundary = v;
            });
            return 0;
        },
        kPartNoMemory);
}

int MailPart::setContentDisposition(std::string_view value)
{
    if (value.empty())
        return 0;
    return guarded(
        [&] {
            m_dispositionValue = value;
            // Only blanks, not TABs, are skipped here, and only filename is taken.
            m_disposition = scanParameters(value, " ", [this](Parameter kind, std::string_view v) {
                if (kind == Parameter::FileName)
                    m_fileName = v;
            });
            return 0;
        },
        kPartNoMemory);
}

int MailPart::setContentID(std::string_view value)
{
    if (value.empty())
        return 0;
    return guarded(
        [&] {
            // " <abc@host>" gives "abc@host": leading blanks, TABs and "<" go, then everything
            // from the first ">".
            value.remove_prefix(std::min(value.find_first_not_of(" \t<"), value.size()));
            m_contentID = value.substr(0, value.find('>'));
            return 0;
        },
        kPartNoMemory);
}

int MailPart::setContentEncoding(std::string_view value)
{
    if (value.empty())
        return 0;
    return guarded([&] { m_transferEncoding = value; return 0; }, kPartNoMemory);
}

int MailPart::setFileName(std::string_view value)
{
    if (value.empty())
        return 0;
    return guarded([&] { m_fileName = value; return 0; }, kPartNoMemory);
}

int MailPart::setCharset(std::string_view value)
{
    // Unlike the other setters, an empty value is stored, which clears the charset.
    return guarded([&] { m_charset = value; return 0; }, kCharsetNoMemory);
}

void MailPart::setEncodedContent(std::string_view bytes)
{
    m_encoded = bytes;
    // Marks that a body exists; without it, makeDecodedCurrent has nothing to decode.
    m_hasEncoded = true;
}

void MailPart::setDecodedContent(std::string_view bytes)
{
    m_decoded = bytes;
    // An empty content does not by itself mark the decoded bytes current, so a later read can
    // decode the encoded body instead.
    if (!bytes.empty())
        m_decodedCurrent = true;
}

int MailPart::makeDecodedCurrent()
{
    if (!m_decodedCurrent) {
        // No body was ever set: m_decoded is left as it is.
        if (!m_hasEncoded)
            return kPartNothing;
        const int status = guarded(
            [&] {
                // Names match whole, without case; any other encoding name, or none, copies the
                // body as it is.
                if (mime::equalsNoCase(m_transferEncoding, "quoted-printable"))
                    m_decoded = parser::decodeQuotedPrintable(m_encoded);
                else if (mime::equalsNoCase(m_transferEncoding, "base64"))
                    m_decoded = parser::decodeBase64(m_encoded);
                else
                    m_decoded = m_encoded;
                return 0;
            },
            kPartNoBuffer);
        if (status != 0)
            return status;
        m_decodedCurrent = true;
    }
    // Only text/plain with a charset is converted; other types get the decoded bytes unchanged.
    if (!mime::beginsNoCase(m_contentType, "text/plain") || m_charset.empty())
        return 0;
    // Once converted, the charset reads "ISO8859-1" and the conversion is not done again.
    return guarded(
        [&] {
            // For charset "utf-8" the first call converts and sets "ISO8859-1"; a second call
            // matches none of the branches and returns 0 at once.
            if (mime::beginsNoCase(m_charset, "UTF-8")) {
                std::string converted;
                // On failure m_decoded and m_charset stay as they were, so a later call tries the
                // conversion again.
                if (CharsetConverter::convertText(CharsetConverterCharset::UTF8, m_decoded, converted) != 0)
                    return kCharsetNoMemory;
                m_decoded = std::move(converted);
            } else if (mime::beginsNoCase(m_charset, "ISO8859-2") || mime::beginsNoCase(m_charset, "ISO-8859-2")) {
                // ISO-8859-2 is mapped byte by byte in place, so the length does not change.
                for (char &c : m_decoded)
                    c = static_cast<char>(
                        CharsetConverter::convertCharISO8859_2ToIso8859_1(static_cast<unsigned char>(c)));
            } else if (m_charset.compare(0, 8, "US-ASCII") != 0) {
                // Any other charset is left as it is and keeps its name; the US-ASCII test is
                // case-sensitive, so another spelling lands here.
                return 0;
            }
            m_charset = "ISO8859-1";
            return 0;
        },
        kCharsetNoMemory);
}

int MailPart::getDecodedContent(std::string_view &content)
{
    const int status = makeDecodedCurrent();
    // The view points into m_decoded and holds until the part decodes again or is given new
    // content.
    content = status == 0 ? std::string_view(m_decoded) : std::string_view();
    return status;
}

int MailPart::getDecodedContentLenght(std::size_t &length)
{
    std::string_view content;
    const int status = getDecodedContent(content);
    length = content.size();
    return status;
}

int MailPart::getDecodedContent(char *destination)
{
    if (!destination)
        return kPartNoBuffer;
    std::string_view content;
    if (const int status = getDecodedContent(content))
        return status;
    return copyToCaller(content, destination, kPartNoBuffer);
}

void MailPart::parseIfNeeded()
{
    // parseContent clears m_needsParse, so only the first header access parses m_raw.
    if (m_needsParse)
        parseContent(m_raw);
}

int MailPart::addHeader(std::string_view line)
{
    // The line is not read into the content fields, and a later parseContent clears the list, this
    // line included.
    return guarded([&] { m_headerLines.add(line); return 0; }, kPartNoMemory);
}

std::size_t MailPart::getNumberOfHeader()
{
    parseIfNeeded();
    return m_headerLines.size();
}

int MailPart::getHeaderAt(std::size_t index, std::string_view &line)
{
    parseIfNeeded();
    return m_headerLines.at(index, line);
}

int MailPart::getFirstHeader(std::string_view &line)
{
    parseIfNeeded();
    return m_headerLines.first(line);
}

int MailPart::getNextHeader(std::string_view &line)
{
    parseIfNeeded();
    return m_headerLines.next(line);
}

int MailPart::getLastHeader(std::string_view &line)
{
    parseIfNeeded();
    return m_headerLines.last(line);
}

std::size_t MailPart::getAllHeaderLenght()
{
    parseIfNeeded();
    std::size_t length = 0;
    for (const std::string &line : m_headerLines.lines())
        length += line.size() + 2;
    return length;
}

int MailPart::getAllHeader(char *destination)
{
    return copyToCaller(getAllHeader(), destination, kPartNoBuffer);
}

std::string MailPart::getAllHeader()
{
    parseIfNeeded();
    std::string all;
    for (const std::string &line : m_headerLines.lines())
        all.append(line).append("\r\n");
    return all;
}

void MailPart::addAlternativeView(MailPart view)
{
    m_views.push_back(std::move(view));
    // Until a view is added, every view getter returns null.
    m_headsAlternatives = true;
}

MailPart *MailPart::getAlternativeViewAt(std::size_t index)
{
    // The pointer is into m_views, so a later addAlternativeView that grows the vector can leave
    // it dangling.
    return m_headsAlternatives && index < m_views.size() ? &m_views[index] : nullptr;
}

MailPart *MailPart::getFirstAlternativeView()
{
    return getAlternativeViewAt(m_viewCursor.first());
}

MailPart *MailPart::getNextAlternativeView()
{
    // The cursor starts at 0, so next without first (or a reset) gives index 1; past the end it
    // stays at the count and returns null.
    return getAlternativeViewAt(m_viewCursor.next(m_views.size()));
}

MailPart *MailPart::getLastAlternativeView()
{
    // With no views, last gives index 0, which is out of range, so the result is null.
    return getAlternativeViewAt(m_viewCursor.last(m_views.size()));
}

} // namespace zelkit::parser
