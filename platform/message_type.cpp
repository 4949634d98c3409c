/*
 * Codes 2 and 3 share one label; every other code, negatives included, reads "En Clair".
 */
#include "platform/message_type.h"

QString messageTypeText(int type)
{
    switch (type) {
    case 1:
        return QStringLiteral("ZELVARON");
    case 2:
    case 3:
        return QStringLiteral("S/MIME");
    default:
        return QStringLiteral("En Clair");
    }
}
