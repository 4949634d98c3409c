#include "platform/textcodec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace textcodec {
namespace {

// Qt finds these through ICU only when asked by name; QStringConverter::encodingForName does not know them.
const char *icuName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
        return "windows-1252";
    case TextEncoding::MacRoman:
        return "macintosh";
    case TextEncoding::Latin1:
        return "ISO-8859-1";
    }
    return "ISO-8859-1";
}

} // namespace

QString decode(const QByteArray &bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Latin1)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(icuName(encoding));
    return decoder.decode(bytes);
}

QByteArray encode(const QString &text, TextEncoding encoding)
{
    if (encoding == TextEncoding::Latin1) {
        QByteArray out;
        out.reserve(text.size());
        for (const uint c : text.toUcs4())
            out.append(c < 256 ? static_cast<char>(c) : '?');
        return out;
    }
    QStringEncoder encoder(icuName(encoding));
    QByteArray out = encoder.encode(text);
    if (!encoder.hasError())
        return out;
    // ICU substitutes with a control character for some tables; redo the text one code point at a time so
    // that every unmappable character becomes "?" whatever the table.
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder single(icuName(encoding));
        const QByteArray bytes = single.encode(QStringView(text).mid(i, length));
        out += single.hasError() ? QByteArray("?") : bytes;
        i += length - 1;
    }
    return out;
}

std::optional<QString> decodeNamed(const QByteArray &bytes, const QByteArray &charsetName)
{
    if (charsetName.trimmed().isEmpty())
        return std::nullopt;
    QStringDecoder decoder(charsetName.trimmed().constData());
    if (!decoder.isValid())
        return std::nullopt;
    return decoder.decode(bytes);
}

} // namespace textcodec
