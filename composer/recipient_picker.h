#pragma once

#include "addressbook/chosen_recipient.h"

#include <QList>

#include <optional>

// One use of the address book's recipient picker, shown modally over the composer.
class RecipientPicker
{
public:
    virtual ~RecipientPicker() = default;

    // Shows the picker and waits until the user dismisses it. The chosen recipients, in the picker's order,
    // when the user confirmed with OK; nothing otherwise.
    virtual std::optional<QList<ChosenRecipient>> choose() = 0;
};
