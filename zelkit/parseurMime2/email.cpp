#include "email.h"

#include "mailDate.h"
#include "mailDecoders.h"
#include "mimeText.h"
#include "status.h"

#include <algorithm>
#include <deque>
#include <functional>

namespace zelkit::parser {

namespace {

constexpr auto npos = std::string_view::npos;
// Continuation lines joined into one header line of a message.
constexpr std::size_t kMessageContinuations = 99;
// Deeper multipart levels stay whole, as one part, and a message gives at most so many parts: the sender
// chooses the depth and the count, and neither may cost us without end.
constexpr int kNestingLimit = 32;
constexpr std::size_t kPartLimit = 10000;
// The name of a text that the bounds, or a broken level, leave unsplit: it is handed out whole, as one attachment.
constexpr std::string_view kUnsplitName = "suite.txt";
// Read in place of a Date header that cannot be read.
constexpr std::string_view kFallbackDate = "Mon, 01 Feb 2000 01:01:01";

// The boundary parameter of a multipart Content-Type value, read from its first ";": the first "=" after the
// eight letters "boundary". Nothing when there is none or it is empty.
std::optional<std::string> boundaryOf(std::string_view contentType)
{
    const size_t semicolon = contentType.find(';');
    for (size_t equals = contentType.find('=', semicolon); equals != npos; equals = contentType.find('=', equals + 1)) {
        if (equals < semicolon + 8 || !mime::equalsNoCase(contentType.substr(equals - 8, 8), "boundary"))
            continue;
        std::string_view value = contentType.substr(equals + 1);
        if (!value.empty() && value[0] == '"') {
            value.remove_prefix(1);
            value = value.substr(0, value.find('"'));
        } else {
            const size_t end = value.find(';');
            value = value.substr(0, end != npos ? end : value.find(' '));
        }
        if (value.empty())
            return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

// The delimiters of a multipart body: "--" and the boundary, compared exactly, at the start of a line and followed by
// the end of that line, blanks or "--". A delimiter quoted inside a line of text cuts nothing.
class Delimiters
{
public:
    explicit Delimiters(std::string_view body, const std::string &boundary)
        : m_body(body), m_delimiter("--" + boundary), m_searcher(m_delimiter.begin(), m_delimiter.end())
    {
    }

    std::size_t length() const { return m_delimiter.size(); }

    // The next delimiter at or after from; npos when there is none.
    std::size_t next(std::size_t from) const
    {
        while (from < m_body.size()) {
            const auto hit = std::search(m_body.begin() + static_cast<std::ptrdiff_t>(from), m_body.end(), m_searcher);
            if (hit == m_body.end())
                return npos;
            const size_t pos = static_cast<size_t>(hit - m_body.begin());
            const size_t after = pos + m_delimiter.size();
            const bool lineStart = pos == 0 || m_body[pos - 1] == '\n' || m_body[pos - 1] == '\r';
            const bool lineRest = after == m_body.size() || std::string_view(" \t\r\n").find(m_body[after]) != npos
                || m_body.substr(after, 2) == "--";
            if (lineStart && lineRest)
                return pos;
            from = pos + 1;
        }
        return npos;
    }

private:
    std::string_view m_body;
    std::string m_delimiter;
    std::boyer_moore_searcher<std::string::const_iterator> m_searcher;
};

// A part that is not split further is handed out whole, as an attachment; named, so that it is written.
void keepWhole(MailPart &part)
{
    if (part.getContentDisposition().empty())
        part.setContentDisposition("attachment");
    if (part.getFileName().empty() && part.getPjName().empty())
        part.setFileName(kUnsplitName);
}

// Cuts a multipart body at its delimiters: the text before the first one is no part, and the line end before
// each delimiter belongs to the delimiter, so that parts keep their bytes exactly. A last part without a closing
// delimiter counts when at least 10 characters remain. Of an alternative group, the first part is handed out with
// the others as its views. When more parts follow than budget allows, the last part allowed is the rest of the
// body, from its own header to the end, kept whole.
void cutMultipart(std::string_view body, const std::string &boundary, bool alternative, std::size_t &budget,
                  const std::function<void(MailPart &&)> &found)
{
    const Delimiters delimiters(body, boundary);
    std::vector<MailPart> group;
    bool first = true;
    for (size_t cursor = 0; body.size() - cursor >= 2 && budget > 0;) {
        cursor += mime::lineEndAt(body, cursor);
        const size_t next = delimiters.next(cursor);
        if (next == npos && (body.size() - cursor < 10 || body.substr(cursor, 2) == "--"))
            break;
        size_t end = next == npos ? body.size() : next;
        if (next != npos && end > cursor && body[end - 1] == '\n')
            --end;
        if (next != npos && end > cursor && body[end - 1] == '\r')
            --end;
        if (!first && next != cursor) {
            if (budget == 1 && next != npos && body.substr(next + delimiters.length(), 2) != "--") {
                MailPart rest;
                rest.initFromSinglePartContent(body.substr(cursor), "application/octet-stream", "", "");
                keepWhole(rest);
                --budget;
                found(std::move(rest));
                break;
            }
            MailPart part;
            part.initFromMultiPartContent(body.substr(cursor, end - cursor));
            --budget;
            if (alternative)
                group.push_back(std::move(part));
            else
                found(std::move(part));
        }
        first = false;
        if (next == npos)
            break;
        // Blanks after a delimiter are padding of its line.
        cursor = std::min(body.find_first_not_of(" \t", next + delimiters.length()), body.size());
    }
    if (group.empty())
        return;
    MailPart head = std::move(group.front());
    for (size_t i = 1; i < group.size(); ++i)
        head.addAlternativeView(std::move(group[i]));
    found(std::move(head));
}

bool isMultipartType(std::string_view type)
{
    return mime::beginsNoCase(type, "multipart");
}

bool isAlternativeType(std::string_view type)
{
    return mime::beginsNoCase(type, "multipart/alternative");
}

} // namespace

std::atomic<int32_t> Email::numberOfMail { 0 };
std::atomic<int16_t> Email::indexFichierContent { 0 };

Email::Email() : Email(nullptr) {}

Email::Email(ZelMutex *mutex) : m_mailNumber(numberOfMail++), m_mutex(mutex) {}

void Email::clearObj()
{
    m_parts.clear();
    m_headerLines.clear();
    m_raw.clear();
    m_from.clear();
    m_to.clear();
    m_cc.clear();
    m_bcc.clear();
    m_subject.clear();
    m_replyTo.clear();
    m_date = 0;
    m_status = 0;
    m_mboxIndex = 0;
    m_numberOfPj = 0;
    m_contentType.clear();
    m_contentDisposition.clear();
    m_transferEncoding.clear();
    clearPatientFields();
    m_idUnique.clear();
    m_workFolder = "./";
    m_posDebut = m_posFin = 0;
    indexFichierContent = 0;
    m_needsParse = true;
    m_decrypted = false;
    m_changed = false;
    m_loaded = false;
    m_multipart = false;
}

void Email::unload()
{
    m_parts.clear();
    m_headerLines.clear();
    m_needsParse = true;
}

int Email::unloadAll()
{
    if (m_changed)
        if (const int status = save())
            return status;
    const ZelMutexHold hold(m_mutex);
    unload();
    m_raw.clear();
    m_encoded.clear();
    m_loaded = false;
    return 0;
}

int Email::initFromEml(std::string_view text)
{
    const int status = initFromEmlNoUncrypt(text);
    if (status != 0)
        return status;
    uncrypt();
    m_changed = true;
    return 0;
}

int Email::initFromEmlNoUncrypt(std::string_view text)
{
    clearObj();
    int status = setMailContent(text);
    if (status == 0)
        status = parseEmail(text);
    if (status != 0)
        return m_lastError = status;
    m_changed = true;
    return 0;
}

int Email::initFromCryptEml(std::string_view)
{
    return 0;
}

int Email::setMailContent(std::string_view text)
{
    return guarded(
        [&] {
            m_raw = text;
            m_changed = m_loaded = m_needsParse = true;
            return 0;
        },
        kEmailNoMemory);
}

int Email::parseEmail(std::string_view text)
{
    if (text.empty())
        return m_lastError = kEmailNoText;
    const int status = guarded(
        [&] {
            m_multipart = false;
            m_parts.clear();
            m_headerLines.clear();
            m_numberOfPj = 0;
            const HeaderBlock block = readHeaderBlock(text, kMessageContinuations, true);
            for (const HeaderField &field : block.fields)
                m_headerLines.add(field.line);
            std::string boundary;
            if (const int applied = applyHeaders(block.fields, boundary))
                return applied;
            const std::string_view body = text.substr(block.bodyStart);
            m_encoded = body;
            if (m_multipart)
                return cutParts(body, boundary);
            MailPart single;
            if (const int made = single.initFromSinglePartContent(body, m_contentType, m_transferEncoding,
                                                                  m_contentDisposition))
                return made;
            m_parts.push_back(std::move(single));
            return 0;
        },
        kEmailNoMemory);
    if (status != 0)
        return m_lastError = status;
    m_needsParse = false;
    m_partCursor.reset();
    return 0;
}

int Email::applyHeaders(const std::vector<HeaderField> &fields, std::string &boundary)
{
    for (const HeaderField &field : fields) {
        if (!field.hasColon)
            continue;
        const std::string &name = field.name;
        std::string decoded = field.value;
        if (mime::equalsNoCase(name, "X-ZELVARON")) {
            m_type = 1;
        } else if (mime::equalsNoCase(name, "Content-Transfer-Encoding")) {
            m_transferEncoding = field.value;
        } else if (mime::equalsNoCase(name, "Content-Disposition")) {
            m_contentDisposition = field.value;
        } else if (mime::equalsNoCase(name, "date")) {
            if (setDateEmail(field.value) != 0)
                setDateEmail(kFallbackDate);
        } else if (mime::equalsNoCase(name, "content-type")) {
            m_contentType = field.value;
            const size_t semicolon = field.value.find(';');
            if (semicolon != npos && isMultipartType(field.value.substr(0, semicolon))) {
                const std::optional<std::string> found = boundaryOf(field.value);
                if (!found)
                    return kEmailNoBoundary;
                boundary = *found;
                m_multipart = true;
            }
        } else {
            std::string *target = mime::equalsNoCase(name, "reply-to") ? &m_replyTo
                : mime::equalsNoCase(name, "from")                      ? &m_from
                : mime::equalsNoCase(name, "to")                        ? &m_to
                : mime::equalsNoCase(name, "cc")                        ? &m_cc
                : mime::equalsNoCase(name, "bcc")                       ? &m_bcc
                : mime::equalsNoCase(name, "subject")                   ? &m_subject
                                                                        : nullptr;
            if (!target)
                continue;
            // A word without its end leaves the value as it came.
            if (decodeMailHeader(decoded) == kConversionNoMemory)
                return kEmailNoMemory;
            setField(*target, decoded);
        }
    }
    return 0;
}

int Email::cutParts(std::string_view body, const std::string &boundary)
{
    struct Pending {
        MailPart part;
        int depth;
    };
    // A deque: parts cut from a nested level are appended while the level's own text is still read.
    std::deque<Pending> pending;
    std::size_t budget = kPartLimit;
    cutMultipart(body, boundary, isAlternativeType(m_contentType), budget,
                 [&](MailPart &&part) { pending.push_back({ std::move(part), 1 }); });
    // By index: appending to a deque keeps references to its entries, not its iterators.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        MailPart &part = pending[i].part;
        const int depth = pending[i].depth;
        std::string_view content;
        if (isMultipartType(part.getContentType())) {
            const std::size_t before = pending.size();
            if (!part.getBoundary().empty() && depth < kNestingLimit && budget > 0
                && part.getDecodedContent(content) == 0)
                cutMultipart(content, part.getBoundary(), isAlternativeType(part.getContentType()), budget,
                             [&](MailPart &&nested) { pending.push_back({ std::move(nested), depth + 1 }); });
            if (pending.size() > before) {
                part = MailPart();
                continue;
            }
            // Too deep, beyond the count, or without a delimiter that opens a part.
            keepWhole(part);
        }
        const std::string &disposition = part.getContentDisposition();
        if (mime::beginsNoCase(disposition, "attachment") || mime::beginsNoCase(disposition, "inline"))
            ++m_numberOfPj;
        m_parts.push_back(std::move(part));
    }
    return 0;
}

void Email::setField(std::string &field, std::string_view value)
{
    field = value;
    m_changed = true;
}

// A message with no entry in a content file has nothing to read back: it is empty, not unreadable.
int Email::ensureLoaded()
{
    if (m_loaded || m_posFin <= m_posDebut)
        return 0;
    const int status = loadContent();
    return status == 0 ? 0 : m_lastError = status;
}

int Email::ensureParsed()
{
    if (const int status = ensureLoaded())
        return status;
    return m_needsParse && !m_raw.empty() ? parseEmail(m_raw) : 0;
}

int Email::getMailContent(char *destination)
{
    if (!destination)
        return kEmailNoBuffer;
    if (const int status = ensureLoaded())
        return status;
    return copyToCaller(m_raw, destination, kEmailNoBuffer);
}

std::size_t Email::getMailContentLenght()
{
    return ensureLoaded() == 0 ? m_raw.size() : 0;
}

const std::string &Email::getReplyTo()
{
    static const std::string none;
    return ensureParsed() == 0 ? m_replyTo : none;
}

int Email::getReplyTo(char *destination)
{
    if (const int status = ensureParsed())
        return status;
    return copyToCaller(m_replyTo, destination, kEmailNoBuffer);
}

int Email::setDateEmail(std::string_view value)
{
    std::optional<int32_t> date;
    {
        const ZelMutexHold hold(m_mutex);
        date = readMailDate(value);
    }
    if (!date)
        return kEmailNoText;
    m_date = *date;
    m_changed = true;
    return 0;
}

std::string Email::getDateEmailText() const
{
    const ZelMutexHold hold(m_mutex);
    return mailDateText(m_date);
}

int Email::getDateEmail(char *destination) const
{
    return copyToCaller(getDateEmailText(), destination, kEmailNoBuffer);
}

int Email::addHeader(std::string_view line)
{
    return guarded([&] { m_headerLines.add(line); return 0; }, kEmailNoMemory);
}

std::size_t Email::getNumberOfHeader()
{
    return ensureParsed() == 0 ? m_headerLines.size() : 0;
}

int Email::getHeaderAt(std::size_t index, std::string_view &line)
{
    const int status = ensureParsed();
    return status != 0 ? status : m_headerLines.at(index, line);
}

int Email::getFirstHeader(std::string_view &line)
{
    const int status = ensureParsed();
    return status != 0 ? status : m_headerLines.first(line);
}

int Email::getNextHeader(std::string_view &line)
{
    const int status = ensureParsed();
    return status != 0 ? status : m_headerLines.next(line);
}

int Email::getLastHeader(std::string_view &line)
{
    const int status = ensureParsed();
    return status != 0 ? status : m_headerLines.last(line);
}

std::size_t Email::getNumberOfPart()
{
    return ensureParsed() == 0 ? m_parts.size() : 0;
}

int Email::getMailPartAt(std::size_t index, MailPart *&part)
{
    part = nullptr;
    if (ensureParsed() != 0 || index >= m_parts.size())
        return kEmailNoSuchEntry;
    part = &m_parts[index];
    return 0;
}

int Email::getFirstPart(MailPart *&part)
{
    // Parsed before the cursor is set: a parse puts it before the first part.
    if (ensureParsed() != 0) {
        part = nullptr;
        return kEmailNoSuchEntry;
    }
    return getMailPartAt(m_partCursor.first(), part);
}

int Email::getNextPart(MailPart *&part)
{
    return getMailPartAt(m_partCursor.next(getNumberOfPart()), part);
}

int Email::getLastPart(MailPart *&part)
{
    return getMailPartAt(m_partCursor.last(getNumberOfPart()), part);
}

namespace {

// A deep copy of the part that a cursor operation hands out, or nothing when it gives none.
template <typename Cursor>
std::unique_ptr<MailPart> copyOf(Cursor cursor)
{
    MailPart *part = nullptr;
    if (cursor(part) != 0)
        return nullptr;
    return std::make_unique<MailPart>(*part);
}

} // namespace

std::unique_ptr<MailPart> Email::getCopyMailPartAt(std::size_t index)
{
    return copyOf([&](MailPart *&part) { return getMailPartAt(index, part); });
}

std::unique_ptr<MailPart> Email::getCopyFirstPart()
{
    return copyOf([&](MailPart *&part) { return getFirstPart(part); });
}

std::unique_ptr<MailPart> Email::getCopyNextPart()
{
    return copyOf([&](MailPart *&part) { return getNextPart(part); });
}

std::unique_ptr<MailPart> Email::getCopyLastPart()
{
    return copyOf([&](MailPart *&part) { return getLastPart(part); });
}

void Email::addMailPart(const MailPart &part)
{
    m_parts.push_back(part);
}

int Email::removeMailPart(std::size_t index)
{
    if (const int status = ensureParsed())
        return status;
    if (index < m_parts.size())
        m_parts.erase(m_parts.begin() + static_cast<std::ptrdiff_t>(index));
    return 0;
}

int Email::removeMailPart(const MailPart *part)
{
    if (const int status = ensureParsed())
        return status;
    std::erase_if(m_parts, [part](const MailPart &entry) { return &entry == part; });
    return 0;
}

std::size_t Email::getNumberOfPj()
{
    return ensureParsed() == 0 ? m_numberOfPj : 0;
}

void Email::setZelMutex(ZelMutex *mutex)
{
    if (mutex)
        m_mutex = mutex;
}

} // namespace zelkit::parser
