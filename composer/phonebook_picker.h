#pragma once

#include "composer/recipient_picker.h"
#include "addressbook_ui/phonebook.h"

// The address book's own window "Choix des correspondants" as the composer's picker.
class PhonebookPicker : public RecipientPicker
{
public:
    PhonebookPicker(gestionphone &store, UiServices &ui, QWidget *composer);

    std::optional<QList<ChosenRecipient>> choose() override;

private:
    phonebook m_window;
};
