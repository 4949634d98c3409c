#include "addressbook/gestionphone.h"

#include "platform/uiservices.h"

#include <QDir>

gestionphone::gestionphone(UiServices &ui) : m_ui(ui)
{
}

int gestionphone::InitCreate(const QString &folder)
{
    fdb.setDatabaseFile(QDir(folder).filePath(QStringLiteral("adresse2.rdb")));
    if (fdb.connect())
        return 0;
    if (fdb.createDatabaseFile()
        && fdb.execute(QStringLiteral("create table adresses (numero integer,email varchar,nom varchar,typemessage integer)"))
        && fdb.commit())
        return 0;
    m_ui.messageBox(QStringLiteral("Carnet d'adresse non créé de données non créée !"));
    return -1;
}

int gestionphone::Addentry(const QString &email, const QString &nom, int typemessage)
{
    const auto rows = fdb.select(QStringLiteral("select max(numero) from adresses"));
    if (!rows)
        return -1;
    const int numero = rows->value(0, 0).toInt() + 1; // no row, or NULL in an empty table, reads as 0
    if (!fdb.execute(QStringLiteral("insert into adresses (numero,email,nom, typemessage) values (?,?,?,?)"),
                     {numero, email, nom, typemessage})
        || !fdb.commit()) {
        fdb.rollback();
        return -1;
    }
    return numero;
}
