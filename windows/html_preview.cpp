#include "windows/html_preview.h"

#include <QRegularExpression>
#include <QString>

#include <functional>

namespace {

// Put before the page, the policy comes first in its head: the browser then runs none of its scripts and loads
// nothing from outside (remote pictures tell the sender that the mail was read); only what the page itself holds
// is shown.
constexpr char kPolicy[] =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data: cid:; "
    "style-src 'unsafe-inline'; font-src data:; form-action 'none'; base-uri 'none'\">\r\n";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether a "meta" tag begins at pos: "<meta" in any case, followed by what ends a tag's name.
bool metaTagAt(const QByteArray &page, qsizetype pos)
{
    if (page.size() - pos < 6 || page.mid(pos, 5).toLower() != "<meta")
        return false;
    const char next = page[pos + 5];
    return isSpace(next) || next == '/' || next == '>';
}

// An attribute's value as a browser compares it: character references by number decoded, blanks around left out.
QString valueRead(const QByteArray &value)
{
    static const QRegularExpression reference(QStringLiteral("&#(?:[xX]([0-9a-fA-F]{1,6})|([0-9]{1,7}));?"));
    QString text = QString::fromLatin1(value);
    QString out;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        const uint code = match.hasCaptured(1) ? match.captured(1).toUInt(nullptr, 16) : match.captured(2).toUInt();
        out += code < 0x80 ? QChar(static_cast<char16_t>(code)) : QChar(u'?');
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out.replace(QLatin1String("&Tab;"), QLatin1String(" "))
        .replace(QLatin1String("&NewLine;"), QLatin1String(" "))
        .trimmed();
}

// Reads the attributes of the tag whose name ends at pos, as an HTML reader does (a ">" inside quotes does not
// end it), up to and past its ">"; whether one of them is http-equiv="refresh". pos ends after the tag.
bool refreshAttributes(const QByteArray &page, qsizetype &pos)
{
    const qsizetype size = page.size();
    bool refresh = false;
    while (pos < size) {
        while (pos < size && (isSpace(page[pos]) || page[pos] == '/'))
            ++pos;
        if (pos >= size)
            break;
        if (page[pos] == '>') {
            ++pos;
            break;
        }
        const qsizetype nameStart = pos++; // a name may begin with "="
        while (pos < size && !isSpace(page[pos]) && page[pos] != '/' && page[pos] != '>' && page[pos] != '=')
            ++pos;
        const QByteArray name = page.mid(nameStart, pos - nameStart).toLower();
        while (pos < size && isSpace(page[pos]))
            ++pos;
        QByteArray value;
        if (pos < size && page[pos] == '=') {
            ++pos;
            while (pos < size && isSpace(page[pos]))
                ++pos;
            if (pos < size && (page[pos] == '"' || page[pos] == '\'')) {
                const qsizetype close = page.indexOf(page[pos], pos + 1);
                const qsizetype end = close < 0 ? size : close;
                value = page.mid(pos + 1, end - pos - 1);
                pos = close < 0 ? size : close + 1;
            } else {
                const qsizetype start = pos;
                while (pos < size && !isSpace(page[pos]) && page[pos] != '>')
                    ++pos;
                value = page.mid(start, pos - start);
            }
        }
        if (name == "http-equiv" && valueRead(value).compare(QLatin1String("refresh"), Qt::CaseInsensitive) == 0)
            refresh = true;
    }
    return refresh;
}

// Every "refresh" element of the page, wherever it stands (a comment, a "noscript" or any other element),
// as its start and end; each "<meta" is read, also one that a reader would take for part of another.
void forEachRefresh(const QByteArray &page, const std::function<void(qsizetype, qsizetype)> &found)
{
    for (qsizetype pos = page.indexOf('<'); pos >= 0; pos = page.indexOf('<', pos + 1)) {
        if (!metaTagAt(page, pos))
            continue;
        qsizetype end = pos + 5;
        if (refreshAttributes(page, end))
            found(pos, end);
    }
}

QByteArray withoutRefresh(const QByteArray &page)
{
    QByteArray out;
    qsizetype copied = 0;
    forEachRefresh(page, [&](qsizetype start, qsizetype end) {
        if (start < copied)
            return; // inside one taken out already
        out += page.mid(copied, start - copied);
        copied = end;
    });
    out += page.mid(copied);
    // Pieces brought together by the removals may spell another one: that one is left as plain text, which no
    // removal can join to anything.
    QByteArray shown;
    copied = 0;
    forEachRefresh(out, [&](qsizetype start, qsizetype) {
        shown += out.mid(copied, start - copied) + "&lt;";
        copied = start + 1;
    });
    return shown + out.mid(copied);
}

} // namespace

namespace htmlpreview {

QByteArray previewPage(const QByteArray &page)
{
    // An escape sequence switches a Japanese encoding between character sets and reads as nothing: "<me", an
    // escape and "ta" would reach the browser as "<meta". Without them every tag reads as the browser reads it.
    QByteArray plain = page;
    plain.removeIf([](char c) { return c == '\x1b'; });
    return kPolicy + withoutRefresh(plain);
}

} // namespace htmlpreview
