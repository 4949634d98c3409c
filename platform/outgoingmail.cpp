#include "platform/outgoingmail.h"

#include "platform/quotedprintable.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

constexpr int kBase64LineLength = 76;
// Every field is folded as a line with encoded words must be, within RFC 5322's 78.
constexpr qsizetype kFoldedLineLength = quotedprintable::kEncodedWordLine;
// The longest line SMTP carries, without its line end (RFC 5321, 4.5.3.1.6).
constexpr qsizetype kMaxLineLength = 998;

const QString kContentType = QStringLiteral("Content-Type");
const QString kTransferEncoding = QStringLiteral("Content-Transfer-Encoding");
const QString kMimeVersion = QStringLiteral("MIME-Version");
const QString kSubject = QStringLiteral("Subject");
const QString kNameParameter = QStringLiteral("name=");
const QString kFileNameParameter = QStringLiteral("filename=");

// Control characters end or fold a header line: they become blanks.
QString oneLine(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return out;
}

QString cleanAddress(const QString &address)
{
    QString out;
    for (const QChar c : address) {
        if (c != u',' && c.unicode() >= 0x20 && c.unicode() != 0x7F)
            out.append(c);
    }
    return out;
}

QString bareAddress(const QString &address)
{
    const qsizetype open = address.indexOf(u'<');
    const qsizetype close = open < 0 ? -1 : address.indexOf(u'>', open + 1);
    if (close > open)
        return address.mid(open + 1, close - open - 1).trimmed();
    return address.trimmed();
}

bool isTransferEncoding(const QString &name)
{
    return name.compare(kTransferEncoding, Qt::CaseInsensitive) == 0;
}

QByteArray headerBytes(const QString &text)
{
    return textcodec::encode(oneLine(text), TextEncoding::Windows1252);
}

// A header field, folded at its blanks so that lines stay within 76 characters where the words allow
// (RFC 5322, 2.2.3); a word longer than a line goes whole on a line of its own.
QByteArray field(const QString &name, const QString &value)
{
    const QByteArray line = headerBytes(name) + ": " + headerBytes(value);
    if (line.size() <= kFoldedLineLength)
        return line + "\r\n";
    QByteArray out;
    out.reserve(line.size() + line.size() / 32);
    qsizetype lineStart = 0;
    qsizetype lastBlank = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == ' ' && i > name.size() + 1)
            lastBlank = i;
        if (i - lineStart >= kFoldedLineLength && lastBlank > lineStart) {
            out.append(line.constData() + lineStart, lastBlank - lineStart).append("\r\n");
            lineStart = lastBlank;
            lastBlank = -1;
        }
    }
    out.append(line.constData() + lineStart, line.size() - lineStart).append("\r\n");
    return out;
}

// A MIME parameter value between double quotes, with its quotes and backslashes escaped.
QString quotedParameter(const QString &value)
{
    QString escaped = oneLine(value);
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// CR, LF and CR LF line ends all become CR LF, as SMTP requires.
QByteArray crlfLines(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.append("\r\n");
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Appended in place, line by line from one encoding: a large attachment is copied once into the message.
void appendBase64Lines(QByteArray &out, const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    out.reserve(out.size() + encoded.size() + encoded.size() / kBase64LineLength * 2 + 2);
    const QByteArrayView lines(encoded);
    for (qsizetype i = 0; i < lines.size(); i += kBase64LineLength)
        out.append(lines.sliced(i, std::min<qsizetype>(kBase64LineLength, lines.size() - i))).append("\r\n");
}

bool hasLongLine(const QByteArray &crlfText)
{
    qsizetype start = 0;
    while (start < crlfText.size()) {
        qsizetype end = crlfText.indexOf("\r\n", start);
        if (end < 0)
            end = crlfText.size();
        if (end - start > kMaxLineLength)
            return true;
        start = end + 2;
    }
    return false;
}

QByteArray newBoundary(const QByteArray &body)
{
    // "=_" cannot occur in base64 data; the body is checked.
    QByteArray boundary;
    do {
        boundary = "=_zelmora_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                   + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    } while (body.contains(boundary));
    return boundary;
}

void appendAttachmentPart(QByteArray &out, const OutgoingAttachment &attachment)
{
    out += field(kContentType, QStringLiteral("application/octet-stream; ") + kNameParameter
                                   + quotedParameter(attachment.Name));
    out += field(kTransferEncoding, QStringLiteral("base64"));
    out += field(QStringLiteral("Content-Disposition"),
                 QStringLiteral("attachment; ") + kFileNameParameter + quotedParameter(attachment.Name));
    out += "\r\n";
    appendBase64Lines(out, attachment.data);
}

} // namespace

bool OutgoingAttachment::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    Name = QFileInfo(path).fileName();
    return true;
}

QString OutgoingMail::encodedSubject(const QString &text)
{
    return quotedprintable::encodedWords(text, kSubject.size() + 2);
}

QString OutgoingMail::encodedName(const QString &text)
{
    // Each parameter that holds the name starts a folded line: a blank, its name and a quote stand before the
    // first word, a quote ends the last; the longer parameter sizes the words.
    const qsizetype parameter = std::max(kNameParameter.size(), kFileNameParameter.size());
    return quotedprintable::encodedWords(text, 1 + parameter + 1, 1);
}

void OutgoingMail::AddRecipient(const QString &address)
{
    m_to.append(cleanAddress(address));
}

void OutgoingMail::AddCCRecipient(const QString &address)
{
    m_cc.append(cleanAddress(address));
}

void OutgoingMail::AddBCCRecipient(const QString &address)
{
    m_bcc.append(cleanAddress(address));
}

void OutgoingMail::AppendHeader(const QString &name, const QString &value)
{
    m_headers.append({name, value});
}

QStringList OutgoingMail::envelopeRecipients() const
{
    QStringList out;
    for (const QStringList *list : {&m_to, &m_cc, &m_bcc}) {
        for (const QString &address : *list)
            out.append(bareAddress(address));
    }
    return out;
}

QString OutgoingMail::envelopeSender() const
{
    return bareAddress(cleanAddress(FromAddress));
}

QString OutgoingMail::randomIdPart()
{
    QRandomGenerator *random = QRandomGenerator::global();
    return QString::number(random->generate64(), 36) + u'.' + QString::number(random->generate64(), 36);
}

QString OutgoingMail::messageId() const
{
    const QString sender = envelopeSender();
    QString domain;
    for (const QChar c : sender.mid(sender.lastIndexOf(u'@') + 1)) {
        if ((c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'.' || c == u'-')
            domain.append(c);
    }
    // Without a domain of the sender's, one that belongs to nobody.
    if (!sender.contains(u'@') || domain.isEmpty())
        domain = QStringLiteral("zelmora.invalid");
    return u'<' + m_idPart + u'@' + domain + u'>';
}

QByteArray OutgoingMail::compose(const QDateTime &date) const
{
    const bool multipart = !Attachments.isEmpty();
    QByteArray body = crlfLines(textcodec::encode(BodyPlainText, TextEncoding::Windows1252));
    // A line SMTP cannot carry goes out quoted-printable, unless the body is already encoded data.
    QString encoding = transferEncoding();
    if (hasLongLine(body) && encoding.compare(QLatin1String("base64"), Qt::CaseInsensitive) != 0) {
        encoding = QStringLiteral("quoted-printable");
        body = quotedprintable::encodeBody(body);
    }

    QByteArray out;
    out += field(QStringLiteral("Date"), date.toString(Qt::RFC2822Date));
    out += field(kSubject, Subject);
    out += field(QStringLiteral("From"), cleanAddress(FromAddress));
    if (!m_to.isEmpty())
        out += field(QStringLiteral("To"), m_to.join(QStringLiteral(", ")));
    if (!m_cc.isEmpty())
        out += field(QStringLiteral("CC"), m_cc.join(QStringLiteral(", ")));
    out += field(QStringLiteral("Message-ID"), messageId());
    for (const auto &[name, value] : m_headers) {
        const bool bodyField = name.compare(kContentType, Qt::CaseInsensitive) == 0
                               || name.compare(kTransferEncoding, Qt::CaseInsensitive) == 0;
        if (!bodyField)
            out += field(name, value);
        else if (!multipart)
            out += field(name, isTransferEncoding(name) ? encoding : value);
    }
    const bool hasVersion = std::any_of(m_headers.begin(), m_headers.end(), [](const auto &header) {
        return header.first.compare(kMimeVersion, Qt::CaseInsensitive) == 0;
    });
    if (!hasVersion)
        out += field(kMimeVersion, QStringLiteral("1.0"));

    if (!multipart) {
        out += bodyHeaders(false, encoding);
        out += "\r\n";
        out += body;
        return out;
    }

    const QByteArray boundary = newBoundary(body);
    out += field(kContentType, QStringLiteral("multipart/mixed; boundary=\"%1\"").arg(QLatin1String(boundary)));
    out += "\r\n";
    out += "--" + boundary + "\r\n";
    out += bodyHeaders(true, encoding);
    out += "\r\n";
    // The line end before a delimiter belongs to the delimiter (RFC 2046, 5.1.1).
    out += body + "\r\n";
    for (const OutgoingAttachment &attachment : Attachments) {
        out += "--" + boundary + "\r\n";
        appendAttachmentPart(out, attachment);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

// The transfer encoding the caller gave the body, or the composer's default.
QString OutgoingMail::transferEncoding() const
{
    QString encoding = QStringLiteral("7bit");
    for (const auto &[name, value] : m_headers)
        if (isTransferEncoding(name))
            encoding = value;
    return encoding;
}

// The body's own Content-Type and Content-Transfer-Encoding fields: those the caller appended, written here
// in a multipart message (at the top, in order, otherwise), or the composer's defaults; the transfer encoding
// is `encoding`.
QByteArray OutgoingMail::bodyHeaders(bool multipart, const QString &encoding) const
{
    QByteArray out;
    for (const QString &name : {kContentType, kTransferEncoding}) {
        bool given = false;
        for (const auto &[headerName, value] : m_headers) {
            if (headerName.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            given = true;
            if (multipart)
                out += field(headerName, isTransferEncoding(headerName) ? encoding : value);
        }
        if (!given)
            out += field(name, name == kContentType ? QStringLiteral("text/plain; charset=windows-1252") : encoding);
    }
    return out;
}
