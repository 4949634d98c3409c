#include "platform/quotedprintable.h"

namespace quotedprintable {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
// "=?UTF-8?Q?" and "?=" around at most this many encoded characters make a word of 75.
constexpr qsizetype kWordPayload = 75 - 12;
constexpr qsizetype kBodyLine = 76;

void appendEscaped(QByteArray &out, unsigned char c)
{
    out.append('=');
    out.append(kHex[c >> 4]);
    out.append(kHex[c & 0x0F]);
}

bool literalInWord(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '*'
           || c == '+' || c == '-' || c == '/';
}

// One character of a word in the Q encoding.
QByteArray wordCharacter(const QByteArray &utf8)
{
    QByteArray out;
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == ' ')
            out.append('_');
        else if (literalInWord(c))
            out.append(static_cast<char>(c));
        else
            appendEscaped(out, c);
    }
    return out;
}

} // namespace

QString encodedWords(const QString &text)
{
    QStringList words;
    QByteArray payload;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray encoded = wordCharacter(text.mid(i, length).toUtf8());
        i += length;
        if (payload.size() + encoded.size() > kWordPayload) {
            words.append(QStringLiteral("=?UTF-8?Q?") + QString::fromLatin1(payload) + QStringLiteral("?="));
            payload.clear();
        }
        payload += encoded;
    }
    if (!payload.isEmpty())
        words.append(QStringLiteral("=?UTF-8?Q?") + QString::fromLatin1(payload) + QStringLiteral("?="));
    return words.join(u' ');
}

QByteArray encodeBody(const QByteArray &crlfText)
{
    QByteArray out;
    out.reserve(crlfText.size() + crlfText.size() / 4);
    qsizetype column = 0;
    for (qsizetype i = 0; i < crlfText.size(); ++i) {
        const auto c = static_cast<unsigned char>(crlfText[i]);
        if (c == '\r' && i + 1 < crlfText.size() && crlfText[i + 1] == '\n') {
            out.append("\r\n");
            ++i;
            column = 0;
            continue;
        }
        const bool atLineEnd = i + 1 >= crlfText.size() || crlfText[i + 1] == '\r';
        const bool blank = c == ' ' || c == '\t';
        const bool literal = (c >= 33 && c <= 126 && c != '=') || (blank && !atLineEnd);
        const qsizetype width = literal ? 1 : 3;
        // Room for the "=" of a soft break, unless this is the line's last character.
        if (column + width > (atLineEnd ? kBodyLine : kBodyLine - 1)) {
            out.append("=\r\n");
            column = 0;
        }
        if (literal)
            out.append(static_cast<char>(c));
        else
            appendEscaped(out, c);
        column += width;
    }
    return out;
}

} // namespace quotedprintable
