#include "platform/quotedprintable.h"

namespace quotedprintable {

QByteArray encodeOneLine(const QByteArray &bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool blank = c == ' ' || c == '\t';
        const bool literal = (c >= 33 && c <= 126 && c != '=') || (blank && i + 1 < bytes.size());
        if (literal) {
            out.append(static_cast<char>(c));
        } else {
            out.append('=');
            out.append(kHex[c >> 4]);
            out.append(kHex[c & 0x0F]);
        }
    }
    return out;
}

} // namespace quotedprintable
