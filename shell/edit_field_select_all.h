#pragma once

#include <QLineEdit>

// The one-line input field of the composer and the Preferences window: "Tout Sélectionner"
// selects its whole text.
class EditFieldSelectAll : public QLineEdit
{
    Q_OBJECT

public:
    explicit EditFieldSelectAll(QWidget *parent = nullptr);

    // Reports the command as not handled, as nothing else acts on it.
    bool EditSelectAll_Action();
};
