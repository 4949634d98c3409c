/*
 * A line edit that binds the select-all item to itself; its handler selects the whole text but
 * returns false, so dispatch goes on.
 */
#include "shell/edit_field_select_all.h"

#include "shell/menu_bar.h"

EditFieldSelectAll::EditFieldSelectAll(QWidget *parent)
    : QLineEdit(parent)
{
    MenuBar1::shared().bind(this, "EditSelectAll", [this] { return EditSelectAll_Action(); });
}

bool EditFieldSelectAll::EditSelectAll_Action()
{
    setSelection(0, text().length());
    return false;
}
