#include "platform/quotedprintable.h"

#include <algorithm>

namespace quotedprintable {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr qsizetype kWordLength = 75;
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

// One character of a word in the Q encoding. A blank is written "=20", not "_": some members' programs read
// the data as a body's quoted-printable, where "_" stays an underscore.
QByteArray wordCharacter(const QByteArray &bytes)
{
    QByteArray out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (literalInWord(c))
            out.append(static_cast<char>(c));
        else
            appendEscaped(out, c);
    }
    return out;
}

bool fitsLatin1(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

} // namespace

QString encodedWords(const QString &text, qsizetype lead, qsizetype trail)
{
    // ISO-8859-1 whenever the text allows it, as the network's programs write and expect it.
    const bool latin1 = fitsLatin1(text);
    const QString open = latin1 ? QStringLiteral("=?iso-8859-1?Q?") : QStringLiteral("=?UTF-8?Q?");
    const QString close = QStringLiteral("?=");
    const auto payloadRoom = [&](qsizetype before) {
        return std::min(kWordLength, kEncodedWordLine - before - trail) - open.size() - close.size();
    };
    QStringList words;
    QByteArray payload;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        const QByteArray encoded = wordCharacter(latin1 ? character.toLatin1() : character.toUtf8());
        i += length;
        if (payload.size() + encoded.size() > payloadRoom(words.isEmpty() ? lead : 1) && !payload.isEmpty()) {
            words.append(open + QString::fromLatin1(payload) + close);
            payload.clear();
        }
        payload += encoded;
    }
    if (!payload.isEmpty())
        words.append(open + QString::fromLatin1(payload) + close);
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
