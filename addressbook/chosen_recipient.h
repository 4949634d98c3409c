#pragma once

#include <QString>

// A recipient chosen in the address book, as the composer takes it over.
struct ChosenRecipient
{
    QString kind;     // "À:", "Cc:" or "Bcc:"
    QString name;     // the contact's name, or "<" + its address + ">" when it has none
    QString modeText; // "ZELVARON", "S/MIME" or "En Clair"
    int mode = 0;     // the message type code of that text: 1 network-encrypted, 0 clear
    QString address;  // the bare address

    bool operator==(const ChosenRecipient &) const = default;
};
