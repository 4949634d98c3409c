#include "mimeBrevanne.h"

#include "mimeAttachmentNames.h"
#include "mimeCharsets.h"
#include "mimeHeader.h"
#include "mimeHtmlText.h"
#include "mimeOutputFiles.h"
#include "mimeText.h"
#include "mimeTransferDecoding.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace zelkit {

namespace {

using namespace mime;

constexpr size_t kBoundaryLimit = 248;
// Deeper multipart levels, and the parts beyond the last one counted, are kept whole as one attachment: depth and
// count are the sender's choice, not ours.
constexpr int kNestingLimit = 32;
constexpr size_t kPartLimit = 20000;

// What the header of an entity says of its content.
struct Content {
    std::string type; // "text/plain" when the header gives none, or none that can be read
    std::string charset;
    std::string disposition;
    std::string encoding;
    std::string delimiter; // of a multipart: "--" and its boundary; empty when it has none that can be used
    std::string name; // decoded, as the header gives it

    bool isMultipart() const { return type.starts_with("multipart/"); }
    bool isText() const { return type.starts_with("text/"); }
};

bool isValidType(std::string_view type)
{
    const size_t slash = type.find('/');
    return slash != npos && slash > 0 && slash + 1 < type.size() && type.find_first_of(" \t/", slash + 1) == npos
        && type.find_first_of(" \t") == npos;
}

std::string fieldOf(const MimeEntity &entity, std::string_view name)
{
    const std::string *value = entity.field(name);
    return value ? *value : std::string();
}

Content readContent(const MimeEntity &entity)
{
    Content content;
    const StructuredValue type = parseStructured(fieldOf(entity, "content-type"));
    const StructuredValue disposition = parseStructured(fieldOf(entity, "content-disposition"));
    content.type = isValidType(type.value) ? type.value : "text/plain";
    content.charset = type.parameter("charset");
    content.disposition = disposition.value;
    content.encoding = parseStructured(fieldOf(entity, "content-transfer-encoding")).value;
    if (content.isMultipart()) {
        std::string boundary = type.parameter("boundary");
        while (!boundary.empty() && (boundary.back() == ' ' || boundary.back() == '\t'))
            boundary.pop_back();
        if (!boundary.empty() && boundary.size() <= kBoundaryLimit)
            content.delimiter = "--" + boundary;
    }
    content.name = ExtractFileName(disposition, type);
    return content;
}

// A delimiter line: the delimiter at the start of a line, "--" after it for the closing one, blanks, then the end
// of the line or of the text. A boundary that begins a longer one does not cut it.
struct Delimiter {
    size_t pos; // where the delimiter begins
    size_t end; // after its line end
    bool closing;
};

class Delimiters {
public:
    Delimiters(std::string_view text, std::string_view delimiter)
        : m_text(text)
        , m_delimiter(delimiter)
    {
    }

    std::optional<Delimiter> next(size_t from) const
    {
        while (from < m_text.size()) {
            // Every delimiter begins with "-", which base64 never holds and text seldom does: the search skips to
            // each "-" at the speed of memchr.
            const void *dash = std::memchr(m_text.data() + from, '-', m_text.size() - from);
            if (!dash)
                return std::nullopt;
            const size_t pos = static_cast<size_t>(static_cast<const char *>(dash) - m_text.data());
            from = pos + 1;
            if (m_text.compare(pos, m_delimiter.size(), m_delimiter) != 0)
                continue;
            if (pos > 0 && m_text[pos - 1] != '\n' && m_text[pos - 1] != '\r')
                continue;
            size_t after = pos + m_delimiter.size();
            const bool closing = m_text.substr(after, 2) == "--";
            if (closing)
                after += 2;
            while (after < m_text.size() && (m_text[after] == ' ' || m_text[after] == '\t'))
                ++after;
            if (after < m_text.size() && m_text[after] != '\r' && m_text[after] != '\n')
                continue;
            return Delimiter { pos, after + lineEndAt(m_text, after), closing };
        }
        return std::nullopt;
    }

private:
    std::string_view m_text;
    std::string_view m_delimiter;
};

// The line end that precedes a delimiter belongs to it, and so does the one that ends a text cut short.
std::string_view withoutLastLineEnd(std::string_view part)
{
    if (!part.empty() && part.back() == '\n')
        part.remove_suffix(1);
    if (!part.empty() && part.back() == '\r')
        part.remove_suffix(1);
    return part;
}

PartKind classify(const Content &content, std::string_view body, bool wholeMessage)
{
    if (wholeMessage && (content.type == "application/pkcs7-mime" || content.type == "application/x-pkcs7-mime"))
        return PartKind::SMime;
    if (!wholeMessage && (content.disposition == "attachment" || content.disposition == "inline"))
        return PartKind::Attachment;
    const bool plain = content.type == "text/plain";
    if (content.type == "text/html" || (plain && LongPosFrom("<html>", body) != npos && LongPosFrom("</html>", body) != npos))
        return PartKind::Html;
    if (content.type == "application/rtf")
        return PartKind::Rtf;
    return plain ? PartKind::Text : PartKind::Attachment;
}

// The body as its own transfer encoding gives it; storage holds decoded bytes. Only a body labelled
// quoted-printable is decoded so: a 7bit body is its own text, and decoding it would turn an "=" followed by two
// letters or digits (a formula, a dosage) into some other byte.
std::string_view transferDecoded(const Content &content, std::string_view body, std::string &storage)
{
    if (content.encoding == "base64")
        return storage = Decode64(body);
    if (content.encoding == "quoted-printable")
        return storage = Convert7bitsToWin(body);
    return body;
}

// The same bytes handed to sink as they decode.
bool transferDecodedTo(const Content &content, std::string_view body, const ByteSink &sink)
{
    if (content.encoding == "base64")
        return Decode64To(body, sink);
    if (content.encoding == "quoted-printable")
        return Convert7bitsToWinTo(body, sink);
    return sink(body);
}

// One call of the splitter: decodes each part and hands it to the output files.
class SplitRun {
public:
    explicit SplitRun(OutputFiles &outputs)
        : m_outputs(outputs)
    {
    }

    // A message of one part; asText for a multipart message whose parts cannot be found.
    int singlePart(const MimeEntity &message, const Content &content, bool asText);

    // brevanneTraiterBlock: one multipart level. The status of its last part, or nothing when the level has no
    // delimiter line that opens a part.
    std::optional<int> brevanneTraiterBlock(std::string_view body, std::string_view delimiter, int depth);

    // A message without a text body, or with a blank one, is given one: the first other text meant to be read,
    // else the readable text of its HTML body.
    void finish();

private:
    // processdata and the writing of one part.
    OutputFiles::Result processdata(
        const Content &content, std::string_view body, bool wholeMessage, std::optional<PartKind> kind = {});
    int processPart(std::string_view part, int depth);
    // Whether the part may stand in for a missing text body, and so is kept decoded until the end of the split.
    bool mayStandIn(const Content &content, PartKind wanted, PartKind settled) const;
    void noteStandIn(const Content &content, PartKind wanted, std::string_view data);

    OutputFiles &m_outputs;
    size_t m_parts = 0;
    std::optional<std::string> m_textStandIn;
    std::optional<std::string> m_htmlStandIn; // as UTF-8
    bool m_blankText = false;                  // the text body holds nothing but blanks
};

bool SplitRun::mayStandIn(const Content &content, PartKind wanted, PartKind settled) const
{
    if ((m_outputs.textTaken() && !m_blankText) || content.disposition == "attachment")
        return false;
    if (content.type == "text/html" || wanted == PartKind::Html)
        return !m_htmlStandIn;
    return content.isText() && settled == PartKind::Attachment && !m_textStandIn;
}

void SplitRun::noteStandIn(const Content &content, PartKind wanted, std::string_view data)
{
    if (content.type == "text/html" || wanted == PartKind::Html) {
        const std::string_view charset = !content.charset.empty() ? content.charset
            : isValidUtf8(data)                                   ? std::string_view("utf-8")
                                                                  : std::string_view("windows-1252");
        const std::optional<std::string> utf8 = charsetToUtf8(data, charset);
        m_htmlStandIn = utf8 ? *utf8 : windows1252ToUtf8(data);
    } else {
        m_textStandIn = textToWindows1252(data, content.charset);
    }
}

OutputFiles::Result SplitRun::processdata(
    const Content &content, std::string_view body, bool wholeMessage, std::optional<PartKind> forced)
{
    const PartKind wanted = forced ? *forced : classify(content, body, wholeMessage);
    const PartKind kind = m_outputs.settle(wanted);
    const std::string name = kind == PartKind::Attachment ? content.name : std::string();
    const bool standIn = mayStandIn(content, wanted, kind);
    if (kind != PartKind::Text && !standIn) {
        // Written as it decodes: a large attachment is never held decoded whole.
        return m_outputs.write(
            kind, name, [&](const ByteSink &sink) { return transferDecodedTo(content, body, sink); });
    }
    std::string storage;
    std::string_view data = transferDecoded(content, body, storage);
    if (standIn)
        noteStandIn(content, wanted, data);
    if (kind == PartKind::Text && !forced)
        data = storage = textToWindows1252(data, content.charset);
    if (kind == PartKind::Text)
        m_blankText = data.find_first_not_of(" \t\r\n") == std::string_view::npos;
    return m_outputs.write(kind, name, data);
}

int SplitRun::singlePart(const MimeEntity &message, const Content &content, bool asText)
{
    const OutputFiles::Result result
        = processdata(content, message.body, true, asText ? std::optional(PartKind::Text) : std::nullopt);
    finish();
    const bool hasBytes = result.length > 0;
    if (result.fileWritten && hasBytes)
        return kDemimeOk;
    return result.closeFailed && hasBytes ? kDemimeCloseFailed : kDemimeFailed;
}

int SplitRun::processPart(std::string_view part, int depth)
{
    ++m_parts;
    const MimeEntity entity = splitEntity(part);
    const Content content = readContent(entity);
    if (content.isMultipart() && !content.delimiter.empty() && depth < kNestingLimit)
        if (const std::optional<int> nested = brevanneTraiterBlock(entity.body, content.delimiter, depth + 1))
            return *nested;
    // A broken or too deep level is kept whole, as an attachment.
    return processdata(content, entity.body, false).status;
}

std::optional<int> SplitRun::brevanneTraiterBlock(std::string_view body, std::string_view delimiter, int depth)
{
    const Delimiters delimiters(body, delimiter);
    std::optional<Delimiter> cut = delimiters.next(0);
    if (!cut || cut->closing)
        return std::nullopt;
    std::optional<int> status;
    // Without a closing delimiter, the last part runs to the end.
    while (cut && !cut->closing) {
        const std::optional<Delimiter> next = delimiters.next(cut->end);
        const size_t stop = next ? next->pos : body.size();
        if (m_parts + 1 >= kPartLimit && next && !next->closing) {
            // The parts beyond the bound stay together.
            const Content unnamed;
            status = processdata(unnamed, body.substr(cut->end), false, PartKind::Attachment).status;
            break;
        }
        status = processPart(withoutLastLineEnd(body.substr(cut->end, stop - std::min(stop, cut->end))), depth);
        cut = next;
    }
    return status;
}

void SplitRun::finish()
{
    // Some mailers write a blank text part beside the HTML version: the reader must not get an empty message.
    if (m_outputs.textTaken() && !m_blankText)
        return;
    if (m_textStandIn) {
        m_outputs.settle(PartKind::Text);
        m_outputs.write(PartKind::Text, {}, *m_textStandIn);
    } else if (m_htmlStandIn) {
        m_outputs.settle(PartKind::Text);
        m_outputs.write(PartKind::Text, {}, BrevanneConvertUTF8ToPC(htmlToText(*m_htmlStandIn)));
    }
}

} // namespace

int BrevanneDemimer(std::string_view medonnees, const std::string &mailfolder, const std::string &htmlfolder,
    const std::string &pjfolder, int foldersarefiles)
{
    const MimeEntity message = splitEntity(medonnees);
    if (!message.hasBody)
        return kDemimeFailed;
    const Content content = readContent(message);
    OutputFiles outputs(mailfolder, htmlfolder, pjfolder, foldersarefiles != 0);
    SplitRun run(outputs);
    if (content.isMultipart() && !content.delimiter.empty()) {
        if (const std::optional<int> status = run.brevanneTraiterBlock(message.body, content.delimiter, 1)) {
            run.finish();
            return status == kPartWritten ? kDemimeOk : kDemimeFailed;
        }
    }
    // A multipart message whose parts cannot be found is shown as its text.
    return run.singlePart(message, content, content.isMultipart());
}

} // namespace zelkit
