#pragma once

#include "platform/sqldatabase.h"

#include <QString>

class UiServices;

// The address book's store: the database "adresse2.rdb" of the user folder with its table `adresses`. The
// recipient picker runs its own queries on `fdb`.
class gestionphone
{
public:
    explicit gestionphone(UiServices &ui);

    SqlDatabase fdb;

    // Opens the database of the user folder, or creates it with its table. 0, or -1 (after telling the user)
    // when it can be neither opened nor created.
    int InitCreate(const QString &folder);
    // Adds one entry numbered one above the highest number and commits; the number, or -1 when the entry
    // could not be stored.
    int Addentry(const QString &email, const QString &nom, int typemessage);

private:
    UiServices &m_ui;
};
