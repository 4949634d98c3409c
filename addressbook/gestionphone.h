#pragma once

#include "platform/sqldatabase.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class UiServices;

// One entry of the address book: an address, a display name (may be empty) and the security mode of mail to
// it, as a message type code (1 network-encrypted, 0 clear).
struct AddressEntry
{
    int numero = 0;
    QString email;
    QString nom;
    int typemessage = 0;
};

// The entries whose name and address begin with these texts, whatever the case of any letter (É and é alike); an
// empty text does not filter. "%" and "_" in them are the wildcards of SQL's LIKE.
struct AddressSearch
{
    QString nom;
    QString email;
};

// The address book's store: the database "adresse2.rdb" of the user folder with its table `adresses`.
// Values reach the statements as bound parameters only, so any text may be stored and searched.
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
    // The number Addentry would give now: one above the highest, 1 in an empty book; -1 when the book cannot be
    // read.
    int nextNumber();
    // Stores one entry under that number and commits; false, with the book unchanged, when that failed.
    bool insertEntry(int numero, const QString &email, const QString &nom, int typemessage);

    // The matching entries in the order the database gives them; none when the book cannot be read.
    std::vector<AddressEntry> entries(const AddressSearch &search = {});
    // The entries of that number (one, unless the file was edited by hand); none when the book cannot be read.
    std::vector<AddressEntry> entriesNumbered(int numero);
    // Every address of the book, exactly as stored; nothing when the book cannot be read.
    std::optional<QSet<QString>> addresses();
    // Deletes the entries of that number and commits; false, with the book unchanged, when that failed.
    bool deleteEntry(int numero);

private:
    std::vector<AddressEntry> select(const QString &condition, const QVariantList &params);

    UiServices &m_ui;
};
