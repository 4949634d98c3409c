#pragma once

#include <QString>

class QWidget;

// The platform's own text editing behind the standard edit items (undo, cut, copy, paste, clear,
// select all) for the text widget that has the focus; no handler of the program serves them.
namespace StandardEdit {

bool isEditItem(const QString &itemName);
bool canPerform(const QString &itemName, QWidget *focus);
bool perform(const QString &itemName, QWidget *focus);

} // namespace StandardEdit
