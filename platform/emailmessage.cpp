/*
 * Parses a received message's source into its first plain-text body, its first HTML body and its
 * attachments. The constructor passes the whole source to walk, which splits a part at its first
 * blank line and reads its Content-Type. A multipart part with a boundary is cut into body parts,
 * and walk recurses into each of them up to a fixed depth; any other part becomes a body or an
 * EmailAttachment. Every view taken during the walk points into m_source, which is set before walk
 * runs and is not assigned again.
 */
#include "platform/emailmessage.h"

#include <utility>

namespace {

// Deeper nesting than any mailer makes only comes from hostile messages.
constexpr int kMaxDepth = 32;

struct HeaderAndBody
{
    QByteArrayView header;
    QByteArrayView body;
};

// The header block ends at the first blank line; a part that starts with a blank line has no header fields.
HeaderAndBody splitPart(QByteArrayView part)
{
    // A leading blank line gives an empty header, and the body is the rest.
    if (part.startsWith("\r\n"))
        return {{}, part.sliced(2)};
    if (part.startsWith('\n'))
        return {{}, part.sliced(1)};
    // Example: "A: b\r\n\r\nx" has crlf 4, so the header is "A: b\r\n" and the body is "x"; "A:
    // b\n\nx" has lf 4, so the header is "A: b\n" and the body is "x".
    const qsizetype crlf = part.indexOf("\r\n\r\n");
    // A bare blank line counts only before that one: the search stops there, not at the end of a large body.
    const qsizetype lf = (crlf < 0 ? part : part.first(crlf + 1)).indexOf("\n\n");
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        return {part.first(crlf + 2), part.sliced(crlf + 4)};
    if (lf >= 0)
        return {part.first(lf + 1), part.sliced(lf + 2)};
    // With no blank line at all, the whole part is header and the body is empty.
    return {part, {}};
}

QByteArrayView withoutLineEnd(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The unfolded value of the first header field of that name (lower case), or nothing.
QByteArray headerField(QByteArrayView header, QByteArrayView name)
{
    QByteArray value;
    bool inField = false;
    qsizetype pos = 0;
    while (pos < header.size()) {
        qsizetype end = header.indexOf('\n', pos);
        end = end < 0 ? header.size() : end + 1;
        const QByteArrayView line = withoutLineEnd(header.sliced(pos, end - pos));
        pos = end;
        // A line that starts with a space or a tab never begins a field, even when it holds a
        // colon.
        const bool continuation = line.startsWith(' ') || line.startsWith('\t');
        if (inField) {
            // The field ends at the first line that is not a continuation, so later fields of the
            // same name are ignored.
            if (!continuation)
                break;
            // Continuations are joined without their line ends: "Content-Type: a;\r\n b=c" gives
            // "a; b=c" once trimmed.
            value += line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        // The name must run straight up to the colon: "Content-Type :" does not match. The
        // comparison ignores case.
        if (!continuation && colon == name.size()
            && line.first(colon).compare(name, Qt::CaseInsensitive) == 0) {
            value = line.sliced(colon + 1).toByteArray();
            inField = true;
        }
    }
    return value.trimmed();
}

// "type/subtype; a=b" gives "type/subtype", lower case.
QByteArray leadingToken(const QByteArray &fieldValue)
{
    const qsizetype semicolon = fieldValue.indexOf(';');
    return (semicolon < 0 ? fieldValue : fieldValue.left(semicolon)).trimmed().toLower();
}

// The value of a parameter of a structured field ("; name=value" or "; name=\"value\""), without quotes.
QByteArray parameter(const QByteArray &fieldValue, QByteArrayView name)
{
    qsizetype pos = fieldValue.indexOf(';');
    // pos always sits on a ';' when the loop tests it; -1 from a search ends the loop.
    while (pos >= 0 && pos < fieldValue.size()) {
        ++pos;
        const qsizetype equals = fieldValue.indexOf('=', pos);
        const qsizetype nextSemicolon = fieldValue.indexOf(';', pos);
        // No '=' anywhere after this point, so no later parameter can match.
        if (equals < 0)
            return {};
        // A segment without '=' before the next ';' is skipped.
        if (nextSemicolon >= 0 && nextSemicolon < equals) {
            pos = nextSemicolon;
            continue;
        }
        const QByteArray key = fieldValue.mid(pos, equals - pos).trimmed();
        QByteArray value;
        qsizetype i = equals + 1;
        while (i < fieldValue.size() && (fieldValue[i] == ' ' || fieldValue[i] == '\t'))
            ++i;
        if (i < fieldValue.size() && fieldValue[i] == '"') {
            // A backslash takes the next character as it is: name="a\"b" gives a"b. A missing
            // closing quote runs the value to the end.
            for (++i; i < fieldValue.size() && fieldValue[i] != '"'; ++i) {
                if (fieldValue[i] == '\\' && i + 1 < fieldValue.size())
                    ++i;
                value += fieldValue[i];
            }
            pos = fieldValue.indexOf(';', i);
        } else {
            pos = fieldValue.indexOf(';', i);
            value = fieldValue.mid(i, pos < 0 ? -1 : pos - i).trimmed();
        }
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool isBoundaryEnd(QByteArrayView rest)
{
    // The delimiter must be followed by the end, '-', a line end or a blank, so boundary "ab" is
    // not found inside "--abc".
    return rest.isEmpty() || rest.startsWith('-') || rest.startsWith('\r') || rest.startsWith('\n')
           || rest.startsWith(' ') || rest.startsWith('\t');
}

// The body parts between the delimiter lines; the line end before a delimiter belongs to the delimiter.
QList<QByteArrayView> bodyParts(QByteArrayView body, const QByteArray &boundary)
{
    const QByteArray delimiter = "--" + boundary;
    QList<QByteArrayView> parts;
    qsizetype partStart = -1;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = body.indexOf(delimiter, pos);
        if (at < 0)
            break;
        const QByteArrayView rest = body.sliced(at + delimiter.size());
        // The delimiter must begin a line, or begin the body; otherwise the search resumes one
        // byte later.
        if ((at > 0 && body[at - 1] != '\n') || !isBoundaryEnd(rest)) {
            pos = at + 1;
            continue;
        }
        // The first delimiter only opens a part, so any text before it never becomes a part.
        if (partStart >= 0) {
            const QByteArrayView part = withoutLineEnd(body.sliced(partStart, std::max<qsizetype>(at - partStart, 0)));
            parts.append(part);
        }
        // "--" marks the closing delimiter. Example: "pre\n--b\nA\n--b--" gives the single part
        // "A".
        if (rest.startsWith("--"))
            return parts;
        const qsizetype lineEnd = body.indexOf('\n', at);
        // A delimiter line with no line end has no part after it.
        if (lineEnd < 0)
            return parts;
        partStart = lineEnd + 1;
        pos = partStart;
    }
    // Without its closing delimiter, the last part runs to the end.
    if (partStart >= 0 && partStart <= body.size())
        parts.append(body.sliced(partStart));
    return parts;
}

} // namespace

EmailAttachment::EmailAttachment(QString name, QByteArray transferEncoding, QByteArray source, QByteArrayView content)
    : m_name(std::move(name))
    , m_transferEncoding(std::move(transferEncoding))
    , m_source(std::move(source))
    , m_offset(content.isEmpty() ? 0 : content.data() - m_source.constData())
    , m_size(content.size())
{
}

std::optional<QByteArray> EmailAttachment::base64Content() const
{
    // walk stores the encoding lower-cased, so "Base64" in a message matches too.
    if (m_transferEncoding != "base64")
        return std::nullopt;
    // fromRawData wraps the stored bytes without copying them. fromBase64, in its default mode,
    // skips characters outside the alphabet, such as line ends, and returns a new array.
    return QByteArray::fromBase64(QByteArray::fromRawData(m_source.constData() + m_offset, m_size));
}

EmailMessage::EmailMessage(QByteArray source) : m_source(std::move(source))
{
    // Depth 0 is the message itself.
    walk(m_source, 0);
}

void EmailMessage::walk(QByteArrayView part, int depth)
{
    const auto [header, body] = splitPart(part);
    const QByteArray contentType = headerField(header, "content-type");
    // A part with no Content-Type is taken as text/plain.
    const QByteArray type = contentType.isEmpty() ? QByteArray("text/plain") : leadingToken(contentType);

    if (type.startsWith("multipart/")) {
        const QByteArray boundary = parameter(contentType, "boundary");
        // A multipart with no boundary, or one reached at depth 32, is dropped with everything
        // inside it. A non-multipart part at that depth is still kept.
        if (boundary.isEmpty() || depth >= kMaxDepth)
            return;
        for (const QByteArrayView child : bodyParts(body, boundary))
            walk(child, depth + 1);
        return;
    }

    const bool shownText = type == "text/plain" || type == "text/html" || type == "text/enriched";
    // The name comes only from the Content-Type "name" parameter, even when the part is an
    // attachment by its disposition.
    if (!shownText || leadingToken(headerField(header, "content-disposition")) == "attachment") {
        m_attachments.append(EmailAttachment(QString::fromUtf8(parameter(contentType, "name")),
                                             leadingToken(headerField(header, "content-transfer-encoding")),
                                             m_source, body));
        return;
    }
    // Only the first of each kind is kept. Later ones, and text/enriched parts that are not
    // attachments, are dropped.
    if (type == "text/plain" && !m_havePlainText) {
        m_plainText = body.toByteArray();
        m_havePlainText = true;
    } else if (type == "text/html" && !m_haveHtml) {
        m_html = body.toByteArray();
        m_haveHtml = true;
    }
}
