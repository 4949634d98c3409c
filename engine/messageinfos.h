#pragma once

#include "platform/sqldatabase.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class UiServices;

// One recipient of a composed message: its kind ("To", "Cc" or "Bcc"), its address and the mode it is sent in
// ("En Clair", "S/MIME" or "ZELVARON").
struct ComposedRecipient
{
    QString kind;
    QString address;
    QString mode;

    bool operator==(const ComposedRecipient &) const = default;
};

// What a composed message's database says of it.
struct ComposedSummary
{
    QString subject;
    QList<ComposedRecipient> recipients; // in the database's order
};

// The per-message database "infos2.rdb" of a composed message: one table `infos` of token rows (Subject,
// To/Cc/Bcc with the recipient's mode in value2, PJ, the patient fields).
class MessageInfos
{
public:
    static constexpr char kCreateTable[] = "create table infos (token varchar,value1 varchar,value2 varchar,valueA integer)";
    // What the user is told when the database cannot be made or opened.
    static constexpr char kNotCreated[] = "Base de données non créée !";

    explicit MessageInfos(UiServices &ui);

    // Creates "infos2.rdb" with an empty table in the message directory: 0, or -1 after telling the user.
    int create(const QString &messageDir);
    // The message's database, connected; when the file is missing it is created first. When it cannot be
    // created or connected the user is told and the object comes back unconnected (isConnected() false).
    std::unique_ptr<SqlDatabase> open(const QString &messageDir);

    // value1 and valueA of the first row of the token; "" and -1 when there is none.
    static void firstValue(SqlDatabase &db, const QString &token, QString &value, int &number);
    // value1 of every row of the token joined by ","; valueA of the last row; "" and -1 when none.
    static void joinedValues(SqlDatabase &db, const QString &token, QString &value, int &number);
    // The subject and recipients of a composed message, read without creating or changing anything; nothing
    // when the message directory has no database that can be read.
    static std::optional<ComposedSummary> summary(const QString &messageDir);

private:
    UiServices &m_ui;
};
