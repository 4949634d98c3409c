#include "platform/texthelpers.h"

#include "platform/endofline.h"
#include "platform/textcodec.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// 1-based search as the client counts positions: 0 when not found or when start lies beyond the text.
int instr(const QString &source, const QString &what, int start)
{
    if (start < 1)
        start = 1;
    if (start > source.size())
        return 0;
    return static_cast<int>(source.indexOf(what, start - 1, Qt::CaseInsensitive)) + 1;
}

// The number a field begins with, as the framework reads numbers: leading blanks, a sign, digits; 0 when
// there are none. Very long digit runs stop growing rather than overflow.
qint64 leadingNumber(const QString &field)
{
    const QString text = field.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    constexpr qint64 kLimit = std::numeric_limits<int>::max();
    for (; i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; ++i)
        value = std::min(kLimit, value * 10 + (text.at(i).unicode() - '0'));
    return negative ? -value : value;
}

// Quoted-printable of one encoded word: "=XX" is that byte and "_" is a blank (RFC 2047 4.2);
// a "=" not followed by two hex digits stays as it is.
QByteArray decodeQ(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c == '_') {
            out.append(' ');
        } else if (c == '=' && i + 2 < data.size() && isxdigit(static_cast<unsigned char>(data.at(i + 1)))
                   && isxdigit(static_cast<unsigned char>(data.at(i + 2)))) {
            out.append(static_cast<char>(data.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

QString TextHelpers::mystr(int n)
{
    const QString text = QString::number(n);
    return text.size() < 2 ? QStringLiteral("0") + text : text;
}

QString TextHelpers::strNDigits(qint64 n, int width)
{
    const QString text = QString::number(n);
    const qsizetype missing = std::clamp<qsizetype>(width - text.size(), 0, 14);
    return QString(missing, u'0') + text;
}

QString TextHelpers::conformerdate(const QString &date)
{
    const QStringList fields = date.split(u'/');
    const auto field = [&fields](int i) { return i < fields.size() ? leadingNumber(fields.at(i)) : 0; };
    qint64 year = field(2);
    if (year < 100)
        year += 1900;
    return strNDigits(year, 4) + u'-' + strNDigits(field(1), 2) + u'-' + strNDigits(field(0), 2);
}

QString TextHelpers::quotemesage(const QString &text)
{
    // Every line is quoted, whichever line end it has; CR LF counts as one.
    QString quoted = QStringLiteral(">");
    qsizetype start = 0;
    for (qsizetype end = endofline::next(text, 0); end >= 0; end = endofline::next(text, start)) {
        const qsizetype after = end + endofline::lengthAt(text, end);
        quoted += text.mid(start, after - start) + u'>';
        start = after;
    }
    return quoted + text.mid(start);
}

QString TextHelpers::Replaceapostrophe(const QString &text)
{
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    out.replace(QChar(0x2019), QStringLiteral("''"));
    out.replace(QChar(0x2018), QStringLiteral("''"));
    return out;
}

QString TextHelpers::MyUpperCase(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (QChar c : text) {
        switch (c.toLower().unicode()) {
        case u'à': case u'â': case u'ä':
            folded.append(u'A');
            break;
        case u'é': case u'è': case u'ê': case u'ë':
            folded.append(u'E');
            break;
        case u'ï': case u'î':
            folded.append(u'I');
            break;
        case u'ö': case u'ô':
            folded.append(u'O');
            break;
        case u'ù': case u'û': case u'ü':
            folded.append(u'U');
            break;
        case u'œ':
            folded.append(QStringLiteral("OE"));
            break;
        case u'ç':
            folded.append(u'C');
            break;
        default:
            folded.append(c);
        }
    }
    return folded.toUpper();
}

bool TextHelpers::ExtractXMLBLock(const QString &source, const QString &tag, int n, QString &content, int &position)
{
    int c = position;
    bool found = false;
    for (int i = 1; i <= n; ++i) {
        if (c > source.size())
            break;
        const int f = instr(source, u'<' + tag, c);
        const int g = f > 0 ? instr(source, QStringLiteral(">"), f + 1) : 0;
        const int l = instr(source, QStringLiteral("</") + tag, c);
        if (f == 0 || g == 0 || l == 0) {
            content.clear();
            found = false;
            break;
        }
        if (i == n) {
            // A closing tag ahead of the opening one gives an empty content rather than a negative length.
            content = source.mid(g, qMax(0, l - g - 1));
            found = true;
        }
        c = l + static_cast<int>(tag.size());
    }
    position = c;
    return found;
}

bool TextHelpers::extracthprim(const QString &text, QString &header, QString &body)
{
    constexpr int kMaxLines = 15;
    QStringList lines;
    int current = 0; // 0-based index of the next line's first character
    int headerEnd = 0;
    bool ranOut = false;
    for (int i = 1; i <= kMaxLines; ++i) {
        const qsizetype end = endofline::next(text, current);
        if (end < 0) {
            ranOut = true;
            break;
        }
        const QString line = text.mid(current, end - current);
        if ((i == 13 && !line.startsWith(QStringLiteral("AQS"), Qt::CaseInsensitive))
            || (i == 14 && !line.startsWith(QStringLiteral("ADELI:"), Qt::CaseInsensitive))
            || (i == 15 && !line.startsWith(QStringLiteral("TYPE:"), Qt::CaseInsensitive)))
            break;
        lines.append(line);
        // The header takes its last line end whole, whichever it is.
        current = static_cast<int>(end + endofline::lengthAt(text, end));
        headerEnd = current;
    }
    const auto slashInFirstThree = [](const QString &line) {
        const int slash = instr(line, QStringLiteral("/"), 1);
        return slash >= 1 && slash <= 3;
    };
    const bool valid = !ranOut && lines.size() >= 12 && !lines.at(1).isEmpty() && !lines.at(2).isEmpty()
                       && !lines.at(10).isEmpty() && lines.at(6).size() >= 6 && slashInFirstThree(lines.at(6));
    if (!valid) {
        header.clear();
        body = text;
        return false;
    }
    header = text.left(headerEnd);
    body = text.mid(headerEnd);
    return true;
}

QString TextHelpers::Decodesubject(const QString &text)
{
    if (!text.contains(QStringLiteral("=?")))
        return text;
    static const QRegularExpression encodedWord(QStringLiteral("(.*?)=\\?(.+?)\\?(Q|B)\\?(.+?)\\?="),
                                                QRegularExpression::CaseInsensitiveOption);
    QString result;
    qsizetype end = 0;
    bool afterWord = false;
    for (auto it = encodedWord.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Blanks between two encoded words belong to neither (RFC 2047 6.2); other text stays whole.
        // (A match starts later than the previous end only past a line break, which "." does not cross.)
        const QString before = text.mid(end, match.capturedStart() - end) + match.captured(1);
        if (!(afterWord && isBlank(before)))
            result += before;
        const QByteArray data = match.captured(4).toLatin1();
        const QByteArray bytes = match.captured(3).compare(QStringLiteral("B"), Qt::CaseInsensitive) == 0
                                     ? QByteArray::fromBase64(data)
                                     : decodeQ(data);
        const std::optional<QString> decoded = textcodec::decodeNamed(bytes, match.captured(2).toLatin1());
        // An unknown character set: the bytes as they are, one character each.
        result += decoded ? *decoded : QString::fromLatin1(bytes);
        end = match.capturedEnd();
        afterWord = true;
    }
    return result + text.mid(end);
}
