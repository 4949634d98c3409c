/*
 * Creates, opens and reads a composed message's database through SqlDatabase. create and open tell
 * the user of failures through UiServices. firstValue and joinedValues read the rows of one token
 * from a database that is already connected. summary reads the subject and the To, Cc and Bcc rows
 * without writing anything.
 */
#include "engine/messageinfos.h"

#include "engine/userfolder.h"
#include "platform/uiservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString databasePath(const QString &messageDir)
{
    return QDir(messageDir).filePath(QString::fromLatin1(messagefiles::kInfos));
}

std::optional<SqlRows> rowsOf(SqlDatabase &db, const QString &token)
{
    return db.select(QStringLiteral("select * from infos where token=?"), {token});
}

} // namespace

MessageInfos::MessageInfos(UiServices &ui) : m_ui(ui) {}

int MessageInfos::create(const QString &messageDir)
{
    const QString path = databasePath(messageDir);
    SqlDatabase db(path);
    if (db.createDatabaseFile()) {
        // create returns 0 only when both the table creation and the commit succeed.
        if (db.execute(QString::fromLatin1(kCreateTable)) && db.commit())
            return 0;
        // A file without its table would be taken for a good one next time: remove it, so that the next
        // open tries again.
        db.close();
        QFile::remove(path);
    }
    m_ui.messageBox(QString::fromUtf8(kNotCreated));
    return -1;
}

std::unique_ptr<SqlDatabase> MessageInfos::open(const QString &messageDir)
{
    const QString path = databasePath(messageDir);
    auto db = std::make_unique<SqlDatabase>(path);
    // create works on its own database object, so db is connected separately below once the file
    // exists.
    if (!QFile::exists(path) && create(messageDir) != 0)
        return db; // the user has been told
    // A failed connect still returns db, so callers must test isConnected().
    if (!db->connect())
        m_ui.messageBox(QString::fromUtf8(kNotCreated));
    return db;
}

void MessageInfos::firstValue(SqlDatabase &db, const QString &token, QString &value, int &number)
{
    // The outputs are reset first, so a failed select or a token with no rows leaves "" and -1.
    value.clear();
    number = -1;
    const std::optional<SqlRows> rows = rowsOf(db, token);
    if (!rows || rows->isEmpty())
        return;
    value = rows->value(0, QStringLiteral("value1")).toString();
    number = rows->value(0, QStringLiteral("valueA")).toInt();
}

void MessageInfos::joinedValues(SqlDatabase &db, const QString &token, QString &value, int &number)
{
    value.clear();
    number = -1;
    const std::optional<SqlRows> rows = rowsOf(db, token);
    if (!rows)
        return;
    for (int row = 0; row < rows->size(); ++row) {
        // The comma depends on the text built so far: rows "" and "b" give "b", while "a" and "b"
        // with valueA 1 and 2 give "a,b" and 2.
        if (!value.isEmpty())
            value += u',';
        value += rows->value(row, QStringLiteral("value1")).toString();
        number = rows->value(row, QStringLiteral("valueA")).toInt();
    }
}

std::optional<ComposedSummary> MessageInfos::summary(const QString &messageDir)
{
    const QString path = databasePath(messageDir);
    SqlDatabase db(path);
    // Connecting never makes a file: a message without one stays without.
    if (!QFileInfo(path).isFile() || !db.connect())
        return std::nullopt;
    const std::optional<SqlRows> rows =
        db.select(QStringLiteral("select token, value1, value2 from infos where token in ('To','Cc','Bcc')"));
    if (!rows)
        return std::nullopt;
    ComposedSummary summary;
    int number = 0;
    firstValue(db, QStringLiteral("Subject"), summary.subject, number);
    for (int row = 0; row < rows->size(); ++row)
        summary.recipients.append(
            {rows->value(row, 0).toString(), rows->value(row, 1).toString(), rows->value(row, 2).toString()});
    return summary;
}
