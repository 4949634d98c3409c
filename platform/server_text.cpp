/*
 * Cuts a server's line to kReadableChars characters and masks control characters as "?", so a
 * person can read it.
 */
#include "platform/server_text.h"

namespace servertext {

QString readable(QStringView line)
{
    QString text = line.left(kReadableChars).toString();
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return line.size() > kReadableChars ? text + QString::fromUtf8("…") : text;
}

} // namespace servertext
