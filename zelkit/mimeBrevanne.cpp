#include "mimeBrevanne.h"

#include "mimeCharsets.h"
#include "mimeHeaderWords.h"
#include "mimeOutputFiles.h"
#include "mimeText.h"
#include "mimeTransferDecoding.h"

#include <optional>
#include <vector>

namespace zelkit {

namespace {

using namespace mime;

constexpr size_t kBoundaryLimit = 248;
constexpr size_t kCharsetLimit = 100;
// A raw file name longer than this is cut before it is decoded; names are shortened further when written.
constexpr size_t kRawNameLimit = 4096;
// Deeper multipart levels are kept whole, as one attachment: the depth is the sender's choice, not ours.
constexpr int kNestingLimit = 32;

bool isMultipart(const MimeEntity &entity)
{
    const size_t type = LongPosFrom("Content-Type:", entity.header);
    return type != npos && LongPosFrom("multipart/", entity.header, type) != npos;
}

// GetBoundaryValue: the delimiter ("--" and the boundary) of a multipart header; empty when it has none.
std::string GetBoundaryValue(const MimeEntity &entity)
{
    const std::string value = parameterValue(entity.header, "boundary=", kBoundaryLimit);
    return value.empty() ? std::string() : "--" + value;
}

// The next delimiter line at or after from: the delimiter at the start of a line, followed by the line end,
// blanks or "--" (the closing delimiter). A boundary that begins a longer one does not cut it.
size_t findDelimiter(std::string_view text, std::string_view delimiter, size_t from)
{
    for (size_t pos = LongPosFrom(delimiter, text, from); pos != npos; pos = LongPosFrom(delimiter, text, pos + 1)) {
        if (pos > 0 && text[pos - 1] != '\n' && text[pos - 1] != '\r')
            continue;
        const std::string_view rest = text.substr(pos + delimiter.size(), 2);
        if (rest.empty() || rest == "--" || rest[0] == '\r' || rest[0] == '\n' || rest[0] == ' ' || rest[0] == '\t')
            return pos;
    }
    return npos;
}

// A part runs from the line after its delimiter to the line end that precedes the next delimiter, which belongs
// to that delimiter.
std::string_view partBetween(std::string_view text, size_t delimiterEnd, size_t next)
{
    size_t start = text.find('\n', delimiterEnd);
    start = (start == npos || start >= next) ? next : start + 1;
    size_t end = next;
    if (end > start && text[end - 1] == '\n')
        --end;
    if (end > start && text[end - 1] == '\r')
        --end;
    return text.substr(start, end - start);
}

PartKind classify(const MimeEntity &entity, std::string_view part, bool wholeMessage)
{
    if (wholeMessage
        && (entity.has("Content-Type: application/pkcs7-mime") || entity.has("Content-Type: application/x-pkcs7-mime")))
        return PartKind::SMime;
    if (!wholeMessage && (entity.has("Content-Disposition: attachment") || entity.has("Content-Disposition: inline")))
        return PartKind::Attachment;
    // A message without a type is plain text.
    const bool plain = entity.has("Content-Type: text/plain") || (wholeMessage && !entity.has("Content-Type:"));
    if (entity.has("Content-Type: text/html")
        || (plain && LongPosFrom("<html>", part) != npos && LongPosFrom("</html>", part) != npos))
        return PartKind::Html;
    if (entity.has("Content-Type: application/rtf"))
        return PartKind::Rtf;
    return plain ? PartKind::Text : PartKind::Attachment;
}

// The body as its own transfer encoding gives it; storage holds decoded bytes.
std::string_view transferDecoded(const MimeEntity &entity, std::string &storage)
{
    if (entity.has("Content-Transfer-Encoding: base64"))
        return storage = Decode64(entity.body);
    if (entity.has("Content-Transfer-Encoding: quoted-printable"))
        return storage = Convert7bitsToWin(entity.body);
    return entity.body;
}

bool isUtf8Charset(const MimeEntity &entity)
{
    const std::string charset = parameterValue(entity.header, "charset=", kCharsetLimit);
    return LongPosFrom("utf-8", charset) == 0 || LongPosFrom("utf8", charset) == 0;
}

// ExtractFileName: "filename=", else "name=", decoded from its encoded words.
std::string ExtractFileName(const MimeEntity &entity)
{
    std::string raw = parameterValue(entity.header, "filename=", kRawNameLimit);
    if (raw.empty())
        raw = parameterValue(entity.header, "name=", kRawNameLimit);
    std::string name;
    LowDeISOChaine(raw, name);
    return name;
}

// One call of the splitter: decodes each part and hands it to the output files.
class SplitRun {
public:
    explicit SplitRun(OutputFiles &outputs)
        : m_outputs(outputs)
    {
    }

    int singlePart(const MimeEntity &message, std::string_view text);

    // brevanneTraiterBlock: one multipart level. The status of its last processed part, or nothing when the level
    // has no delimiter, no closing delimiter or no part to process.
    std::optional<int> brevanneTraiterBlock(std::string_view body, std::string_view delimiter, int depth);

private:
    // processdata and the writing of one part; whole is the part's text with its header.
    OutputFiles::Result processdata(const MimeEntity &entity, std::string_view whole, bool wholeMessage);
    std::optional<int> processPart(std::string_view part, int depth);

    OutputFiles &m_outputs;
};

OutputFiles::Result SplitRun::processdata(const MimeEntity &entity, std::string_view whole, bool wholeMessage)
{
    const PartKind kind = m_outputs.settle(classify(entity, whole, wholeMessage));
    std::string storage;
    std::string_view data = transferDecoded(entity, storage);
    if (kind == PartKind::Text && isUtf8Charset(entity))
        data = storage = BrevanneConvertUTF8ToPC(data);
    return m_outputs.write(kind, kind == PartKind::Attachment ? ExtractFileName(entity) : std::string(), data);
}

int SplitRun::singlePart(const MimeEntity &message, std::string_view text)
{
    const OutputFiles::Result result = processdata(message, text, true);
    const bool hasBytes = result.length > 0;
    if (result.fileWritten && hasBytes)
        return kDemimeOk;
    return result.closeFailed && hasBytes ? kDemimeCloseFailed : kDemimeFailed;
}

std::optional<int> SplitRun::processPart(std::string_view part, int depth)
{
    const MimeEntity entity = splitEntity(part);
    if (!entity.has("Content-Type:") || !entity.hasBody)
        return std::nullopt;
    if (isMultipart(entity)) {
        const std::string delimiter = GetBoundaryValue(entity);
        if (delimiter.empty())
            return std::nullopt;
        if (depth < kNestingLimit)
            if (const std::optional<int> nested = brevanneTraiterBlock(entity.body, delimiter, depth + 1))
                return nested;
        // A broken or too deep level is kept whole.
    }
    return processdata(entity, part, false).status;
}

std::optional<int> SplitRun::brevanneTraiterBlock(std::string_view body, std::string_view delimiter, int depth)
{
    // All cuts are found first: without a closing delimiter nothing is written.
    std::vector<size_t> cuts;
    bool closed = false;
    for (size_t pos = findDelimiter(body, delimiter, 0); pos != npos && !closed;
         pos = findDelimiter(body, delimiter, pos + delimiter.size())) {
        cuts.push_back(pos);
        closed = body.substr(pos + delimiter.size(), 2) == "--";
    }
    if (!closed)
        return std::nullopt;
    std::optional<int> status;
    for (size_t i = 0; i + 1 < cuts.size(); ++i)
        if (const std::optional<int> partStatus
            = processPart(partBetween(body, cuts[i] + delimiter.size(), cuts[i + 1]), depth))
            status = partStatus;
    return status;
}

} // namespace

int BrevanneDemimer(std::string_view medonnees, const std::string &mailfolder, const std::string &htmlfolder,
    const std::string &pjfolder, int foldersarefiles)
{
    const MimeEntity message = splitEntity(medonnees);
    if (!message.hasBody)
        return kDemimeFailed;
    OutputFiles outputs(mailfolder, htmlfolder, pjfolder, foldersarefiles != 0);
    SplitRun run(outputs);
    if (isMultipart(message)) {
        if (const std::string delimiter = GetBoundaryValue(message); !delimiter.empty()) {
            const std::optional<int> status = run.brevanneTraiterBlock(message.body, delimiter, 1);
            return status == kPartWritten ? kDemimeOk : kDemimeFailed;
        }
    }
    return run.singlePart(message, medonnees);
}

} // namespace zelkit
