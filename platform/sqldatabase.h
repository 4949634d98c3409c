#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The rows a select gave, read as values by row and column.
class SqlRows
{
public:
    SqlRows() = default;
    SqlRows(QStringList columns, std::vector<QVariantList> rows);

    int size() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const QStringList &columns() const { return m_columns; }
    // A null QVariant for a row or column that does not exist; column names ignore case.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const;

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
};

// An embedded SQL database file with the semantics the client was designed for: connecting opens an
// existing file and never creates one, creating makes the file (and connects); statements that write open a
// transaction that lasts until commit(), so bulk work is batched by simply not committing in between. Something
// that others rely on (a server told to delete its copy) waits for commitDurably().
// Values always travel as bound parameters ("?" in the statement). Statements may call casefold(text), the text
// with the case of every letter folded (Unicode, not only ASCII), NULL for NULL.
class SqlDatabase
{
public:
    explicit SqlDatabase(QString databaseFile = {});
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    const QString &databaseFile() const { return m_file; }
    void setDatabaseFile(const QString &path);

    // Opens the existing file; false (and nothing created) when it is missing or not a database.
    bool connect();
    // connect(), then SQLite reads the whole file through and checks its structure (its quick check); false,
    // and not connected, when anything failed or the file is damaged.
    bool connectChecked();
    // Creates the file when it is missing, then connects; false when either failed.
    bool createDatabaseFile();
    bool isConnected() const { return m_db != nullptr; }
    // Commits what is pending, then closes. Safe to call when not connected.
    void close();

    // One statement. False on any failure (not connected, bad SQL, constraint...), with the error kept.
    bool execute(const QString &sql, const QVariantList &params = {});
    // One statement that yields rows; nothing on failure, with the error kept.
    std::optional<SqlRows> select(const QString &sql, const QVariantList &params = {});
    // The row id that the last insert of this connection gave its row; 0 when none did.
    qint64 lastInsertRowId() const;
    bool commit();
    bool rollback();
    // A savepoint in the open transaction (begun when none is): rollbackToSavepoint() undoes what came after it
    // and ends it, leaving pending what came before; releaseSavepoint() ends it, all of it left pending for commit().
    bool savepoint();
    bool releaseSavepoint();
    bool rollbackToSavepoint();
    // Commits what is pending and puts every committed transaction on the disk. Commits alone are cheap: they
    // survive the program's end at any moment, but not a power cut. False when the disk did not confirm.
    bool commitDurably();

    // The last failure: SQLite's result code (0 when the last call succeeded) and its text.
    int lastErrorCode() const { return m_errorCode; }
    const QString &lastErrorMessage() const { return m_errorMessage; }
    // The last failure came from the disk or the system (full, read-only, unreadable, locked, out of memory)
    // rather than from what the file holds.
    bool lastErrorIsTheDisks() const;
    // The last failure came from what the file holds: it is no database, a damaged one, or one whose format
    // SQLite does not know. A file that could not be read (missing, locked, refused, a full disk) is not damaged.
    bool lastErrorIsDamage() const;

    // Closes, then moves the file with its journals out of the way (files::keepAside); its new path, or nothing
    // when it could not be moved.
    std::optional<QString> keepFileAside();

private:
    bool open(int flags);
    bool endTransaction(const QString &verb);
    bool run(const QString &sql, const QVariantList &params, SqlRows *rows);
    // The statement of sql, prepared once while the database stays open (cached) or for this run only.
    sqlite3_stmt *prepared(const QString &sql, const QByteArray &text, bool &cached);
    void setError(int code, const QString &message);
    void clearError();

    QString m_file;
    sqlite3 *m_db = nullptr;
    static constexpr qsizetype kKeptStatements = 32;
    QHash<QString, sqlite3_stmt *> m_statements;
    int m_errorCode = 0;
    QString m_errorMessage;
    // The last failure is SQLite's refusal of the file it opened (its plain error code says no more).
    bool m_errorIsTheFiles = false;
};
