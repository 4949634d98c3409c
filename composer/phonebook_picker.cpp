/*
 * Hands the composer's picker call straight to the address book's phonebook window.
 */
#include "composer/phonebook_picker.h"

PhonebookPicker::PhonebookPicker(gestionphone &store, UiServices &ui, QWidget *composer)
    : m_window(store, ui, composer)
{
}

std::optional<QList<ChosenRecipient>> PhonebookPicker::choose()
{
    return m_window.choose();
}
