#include "platform/textcodec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace textcodec {
namespace {

// Qt finds these through ICU only when asked by name; QStringConverter::encodingForName does not know them.
const char *icuName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Windows1252:
    case TextEncoding::Utf8OrWindows1252:
        return "windows-1252";
    case TextEncoding::MacRoman:
        return "macintosh";
    case TextEncoding::Latin1:
        return "ISO-8859-1";
    }
    return "ISO-8859-1";
}

// Windows-1252 and Mac OS Roman give one character for each byte. Their table is made once, from the converter
// itself: reading thousands of small files (an index rebuild) then opens no converter for each text.
struct ByteTable
{
    std::array<char16_t, 256> chars{};
    bool usable = true;
};

ByteTable makeByteTable(const char *name)
{
    ByteTable table;
    for (int byte = 0; byte < 256; ++byte) {
        QStringDecoder decoder(name);
        const QString text = decoder.decode(QByteArray(1, static_cast<char>(byte)));
        if (decoder.hasError() || text.size() != 1) {
            table.usable = false;
            break;
        }
        table.chars[static_cast<std::size_t>(byte)] = text.at(0).unicode();
    }
    return table;
}

const ByteTable &byteTable(TextEncoding encoding)
{
    static const ByteTable windows = makeByteTable(icuName(TextEncoding::Windows1252));
    static const ByteTable mac = makeByteTable(icuName(TextEncoding::MacRoman));
    return encoding == TextEncoding::MacRoman ? mac : windows;
}

bool isAscii(const QByteArray &bytes)
{
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    return true;
}

} // namespace

QString decode(const QByteArray &bytes, TextEncoding encoding)
{
    if (encoding == TextEncoding::Latin1)
        return QString::fromLatin1(bytes);
    if (encoding == TextEncoding::Utf8OrWindows1252 && !isAscii(bytes)) {
        // Stateless: a sequence cut at the end is an error, not a remainder kept for more input.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    if (const ByteTable &table = byteTable(encoding); table.usable) {
        QString text(bytes.size(), Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(text.data());
        for (const char byte : bytes)
            *out++ = table.chars[static_cast<unsigned char>(byte)];
        return text;
    }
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
    if (encoding == TextEncoding::Utf8OrWindows1252)
        return text.toUtf8();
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
