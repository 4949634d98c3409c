#pragma once

#include <QList>
#include <QStringList>

#include <optional>

// One use of the address book's recipient picker, shown modally over the composer.
class RecipientPicker
{
public:
    virtual ~RecipientPicker() = default;

    // Shows the picker and waits until the user dismisses it. The chosen rows when the user confirmed with
    // OK, each with the cells kind, name, contact number, type code and address; nothing otherwise.
    virtual std::optional<QList<QStringList>> choose() = 0;
};
