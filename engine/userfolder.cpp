/*
 * Maps folder numbers 1 to 4 to their directory names; any other number gives an empty string.
 */
#include "engine/userfolder.h"

namespace userfolder {

QString folderName(int number)
{
    switch (number) {
    case kInbox:
        return QStringLiteral("Entree");
    case kOutbox:
        return QStringLiteral("Sortie");
    case kSent:
        return QStringLiteral("Envoye");
    case kTrash:
        return QStringLiteral("Corbeille");
    default:
        return {};
    }
}

} // namespace userfolder
