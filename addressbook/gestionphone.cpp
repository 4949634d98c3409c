/*
 * Keeps the address book as rows of the table adresses in one database file, all reached through
 * the shared fdb connection that InitCreate must open or create first. Writes commit when they
 * succeed and roll back when they fail, so a failed write leaves the book as it was. Reads give an
 * empty list, or nothing, when the query fails. entries and entriesNumbered share select, which
 * builds one statement from a condition and its bound parameters. Addentry numbers a new row
 * through nextNumber and stores it through insertEntry, so each new number is one above the
 * highest stored.
 */
#include "addressbook/gestionphone.h"

#include "platform/uiservices.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

gestionphone::gestionphone(UiServices &ui) : m_ui(ui)
{
}

int gestionphone::InitCreate(const QString &folder)
{
    const QString name = QStringLiteral("adresse2.rdb");
    const QString createTable =
        QStringLiteral("create table adresses (numero integer,email varchar,nom varchar,typemessage integer)");
    fdb.setDatabaseFile(QDir(folder).filePath(name));
    if (fdb.connectChecked()) {
        // A file that holds nothing at all (cut to nothing, or left by a start that stopped before making the
        // table) gets its table; one that holds anything else is used as it is.
        const auto tables = fdb.select(QStringLiteral("select count(*) from sqlite_master"));
        if (tables && tables->value(0, 0).toInt() == 0 && fdb.execute(createTable))
            fdb.commit();
        return 0;
    }
    // A damaged book is kept, in case, and a new empty one takes its place. A file that merely could not be read
    // (locked, refused) stays as it is.
    std::optional<QString> kept;
    // Only a file the database reports as damaged is set aside; kept then holds the path of the
    // copy, which the notice below names.
    if (fdb.lastErrorIsDamage())
        kept = fdb.keepFileAside();
    // The new file gets the table straight away and is committed, so a later open finds a book
    // that is not empty and is used as it is.
    if (fdb.createDatabaseFile() && fdb.execute(createTable) && fdb.commit()) {
        if (kept)
            m_ui.messageBox(QString::fromUtf8("Le carnet d'adresses « %1 » était endommagé et ne pouvait plus être "
                                              "lu : un nouveau carnet d'adresses vide a été créé. L'ancien fichier "
                                              "a été conservé sous le nom « %2 » dans le dossier « %3 ».")
                                .arg(name, QFileInfo(*kept).fileName(), QDir::toNativeSeparators(folder)));
        return 0;
    }
    // Reached when creating, making the table or committing failed; the caller sees -1 only after
    // this message.
    m_ui.messageBox(QStringLiteral("Carnet d'adresse non créé de données non créée !"));
    return -1;
}

int gestionphone::Addentry(const QString &email, const QString &nom, int typemessage)
{
    // Numbering and storing are two statements: -1 from nextNumber skips the insert. Example:
    // highest number 7 gives 8, which is stored and returned.
    const int numero = nextNumber();
    return numero > 0 && insertEntry(numero, email, nom, typemessage) ? numero : -1;
}

int gestionphone::nextNumber()
{
    const auto rows = fdb.select(QStringLiteral("select max(numero) from adresses"));
    if (!rows)
        return -1;
    return rows->value(0, 0).toInt() + 1; // no row, or NULL in an empty table, reads as 0
}

bool gestionphone::insertEntry(int numero, const QString &email, const QString &nom, int typemessage)
{
    // The values are bound in the order of the column list: numero, email, nom, typemessage.
    if (fdb.execute(QStringLiteral("insert into adresses (numero,email,nom, typemessage) values (?,?,?,?)"),
                    {numero, email, nom, typemessage})
        && fdb.commit())
        return true;
    // Undoes whatever the failed insert or commit left pending, so the book keeps its state from
    // before the call.
    fdb.rollback();
    return false;
}

std::vector<AddressEntry> gestionphone::entries(const AddressSearch &search)
{
    QStringList conditions;
    QVariantList params;
    // An empty field adds no condition; with both empty the statement has no where clause and
    // returns the whole book.
    if (!search.nom.isEmpty()) {
        conditions.append(QStringLiteral("casefold(nom) like casefold(?)"));
        // The appended "%" makes LIKE match any text beginning with the typed one: "du" matches
        // "dupont" and "Du Bois". casefold on both sides makes the match ignore letter case.
        params.append(search.nom + u'%');
    }
    if (!search.email.isEmpty()) {
        conditions.append(QStringLiteral("casefold(email) like casefold(?)"));
        params.append(search.email + u'%');
    }
    // Joined with "and", an entry must match both prefixes at once.
    return select(conditions.join(QStringLiteral(" and ")), params);
}

std::vector<AddressEntry> gestionphone::entriesNumbered(int numero)
{
    return select(QStringLiteral("numero=?"), {numero});
}

std::optional<QSet<QString>> gestionphone::addresses()
{
    // Null addresses are excluded here, as toString would turn each of them into an empty string
    // in the set.
    const auto rows = fdb.select(QStringLiteral("select email from adresses where email is not null"));
    if (!rows)
        return std::nullopt;
    QSet<QString> found;
    found.reserve(rows->size());
    for (int row = 0; row < rows->size(); ++row)
        found.insert(rows->value(row, 0).toString());
    return found;
}

bool gestionphone::deleteEntry(int numero)
{
    if (fdb.execute(QStringLiteral("delete from adresses where numero=?"), {numero}) && fdb.commit())
        return true;
    fdb.rollback();
    return false;
}

std::vector<AddressEntry> gestionphone::select(const QString &condition, const QVariantList &params)
{
    QString sql = QStringLiteral("select numero,email,nom,typemessage from adresses");
    // An empty condition selects every row.
    if (!condition.isEmpty())
        sql += QStringLiteral(" where ") + condition;
    const auto rows = fdb.select(sql, params);
    std::vector<AddressEntry> found;
    if (!rows)
        return found;
    found.reserve(rows->size());
    for (int row = 0; row < rows->size(); ++row)
        found.push_back({rows->value(row, 0).toInt(), rows->value(row, 1).toString(), rows->value(row, 2).toString(),
                         rows->value(row, 3).toInt()});
    return found;
}
