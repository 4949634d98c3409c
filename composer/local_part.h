#pragma once

#include <QString>

// The local part of an address: the text up to its first at sign, the whole address when it has none.
inline QString localPart(const QString &address)
{
    const qsizetype at = address.indexOf(u'@');
    return at < 0 ? address : address.left(at);
}
