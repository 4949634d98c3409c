/*
 * Wraps one SQLite connection. open() is the only place that makes a handle: it registers
 * casefold, switches the file to WAL and clears the error. close() finalizes every kept statement,
 * commits and lets the handle go. Every statement passes through run(), which takes it from
 * prepared()'s cache, binds the parameters with bindValue(), opens a transaction for a write made
 * outside one and, for select(), turns each row into values with columnValue(). Calls that run SQL
 * leave their outcome in the error fields through setError() or clearError(), and
 * lastErrorIsDamage() and lastErrorIsTheDisks() classify it by SQLite's primary result code.
 */
#include "platform/sqldatabase.h"

#include "platform/files.h"

#include <sqlite3.h>

#include <QFileInfo>

#include <memory>

namespace {

// Finalizes a statement prepared for one run only, on every path out of prepared() that does not
// hand it on.
struct StatementDeleter {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Binds at a 1-based index. Null becomes NULL, bool and the integer types a 64-bit integer (true
// is 1), the floating types a double, byte arrays a blob, and anything else its toString() text in
// UTF-8. SQLITE_TRANSIENT makes SQLite copy the bytes, because the local QByteArray is gone before
// the statement runs.
int bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// Reads by the storage class of this row's value, not by the declared column type. Integers come
// back as qlonglong, so a bool bound earlier reads as 1. Text and blobs are taken with their byte
// count, so zero bytes inside them stay.
QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_NULL:
        return QVariant();
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

// casefold(text): the text with the case of every letter folded, not only of ASCII ones as SQLite's LIKE and
// lower() do, so that "Ève" and "ÈVE" compare equal.
void caseFolded(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const QByteArray folded = QString::fromUtf8(text, sqlite3_value_bytes(values[0])).toCaseFolded().toUtf8();
    sqlite3_result_text64(context, folded.constData(), static_cast<sqlite3_uint64>(folded.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

} // namespace

SqlRows::SqlRows(QStringList columns, std::vector<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

QVariant SqlRows::value(int row, int column) const
{
    if (row < 0 || row >= size() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows[static_cast<size_t>(row)].at(column);
}

QVariant SqlRows::value(int row, const QString &column) const
{
    // A linear search; when two names match ignoring case, the first column wins.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return value(row, i);
    }
    return {};
}

SqlDatabase::SqlDatabase(QString databaseFile) : m_file(std::move(databaseFile)) {}

SqlDatabase::~SqlDatabase()
{
    close();
}

void SqlDatabase::setDatabaseFile(const QString &path)
{
    close();
    m_file = path;
}

bool SqlDatabase::connect()
{
    // A path that is missing or names a directory is refused here, with the connection closed, and
    // never reaches SQLite; the error is SQLITE_CANTOPEN, which lastErrorIsTheDisks() counts.
    if (!QFileInfo(m_file).isFile()) {
        close();
        setError(SQLITE_CANTOPEN, QStringLiteral("no database file: ") + m_file);
        return false;
    }
    return open(SQLITE_OPEN_READWRITE);
}

bool SqlDatabase::connectChecked()
{
    if (!connect())
        return false;
    // quick_check yields a single row "ok" for a sound file and otherwise one row per problem; the
    // problems, joined by newlines, become the text of an SQLITE_CORRUPT error, which
    // lastErrorIsDamage() counts.
    const std::optional<SqlRows> problems = select(QStringLiteral("PRAGMA quick_check"));
    if (!problems) {
        close(); // the failure stays the last error
        return false;
    }
    if (problems->size() == 1 && problems->value(0, 0).toString() == QLatin1String("ok"))
        return true;
    QStringList found;
    for (int row = 0; row < problems->size(); ++row)
        found << problems->value(row, 0).toString();
    close();
    setError(SQLITE_CORRUPT, found.join(u'\n'));
    return false;
}

bool SqlDatabase::lastErrorIsDamage() const
{
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ, 266, masks
    // to 10, SQLITE_IOERR. A plain SQLITE_ERROR counts only when open() flagged it as the file's
    // refusal.
    const int code = m_errorCode & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || (code == SQLITE_ERROR && m_errorIsTheFiles);
}

std::optional<QString> SqlDatabase::keepFileAside()
{
    // Closed first so that the handle no longer holds the files while they move, the -wal, -shm
    // and -journal companions with them.
    close();
    return files::keepAside(m_file, {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")});
}

bool SqlDatabase::lastErrorIsTheDisks() const
{
    // Masked as in lastErrorIsDamage(). BUSY and LOCKED count here too: they are another
    // connection's hold on the file, not its content.
    switch (m_errorCode & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return true;
    default:
        return false;
    }
}

bool SqlDatabase::createDatabaseFile()
{
    // Unlike connect(), this does not check that the file exists. SQLITE_OPEN_CREATE makes it when
    // it is missing and opens it as it is otherwise.
    return open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool SqlDatabase::open(int flags)
{
    // Any open handle is closed first, which commits its pending work, so a failed open leaves the
    // object not connected.
    close();
    if (m_file.isEmpty()) {
        setError(SQLITE_MISUSE, QStringLiteral("no database file given"));
        return false;
    }
    sqlite3 *db = nullptr;
    // NOMUTEX leaves the connection unserialized, for one thread at a time. On failure SQLite may
    // still return a handle, whose message is more precise than the code's text; it is closed
    // either way.
    const int rc = sqlite3_open_v2(m_file.toUtf8().constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(db);
        return false;
    }
    // Waits up to a second for another connection's lock before a statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 1000);
    // casefold belongs to the connection, so it is registered on every open. DETERMINISTIC and
    // INNOCUOUS allow its use in indexes and in schema such as views and triggers.
    const int frc = sqlite3_create_function_v2(db, "casefold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                               nullptr, caseFolded, nullptr, nullptr, nullptr);
    if (frc != SQLITE_OK) {
        setError(frc, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return false;
    }
    // The first read of the file tells a database from anything else. WAL with NORMAL sync keeps each commit
    // cheap; commitDurably() is the point at which the disk must hold them.
    char *message = nullptr;
    const int prc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, &message);
    if (prc != SQLITE_OK) {
        // setError() clears m_errorIsTheFiles, so the flag is set only after it.
        setError(prc, message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(prc)));
        // These pragmas are sound: a plain error from them is SQLite refusing the file's schema (a format it does
        // not know), whereas the disk and the locks give codes of their own.
        m_errorIsTheFiles = (prc & 0xff) == SQLITE_ERROR;
        sqlite3_free(message);
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    clearError();
    return true;
}

void SqlDatabase::close()
{
    if (!m_db)
        return;
    // Kept statements are finalized before the handle goes; with statements left, close_v2 would
    // keep the connection alive until they were finalized.
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqlDatabase::execute(const QString &sql, const QVariantList &params)
{
    return run(sql, params, nullptr);
}

qint64 SqlDatabase::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

std::optional<SqlRows> SqlDatabase::select(const QString &sql, const QVariantList &params)
{
    SqlRows rows;
    if (!run(sql, params, &rows))
        return std::nullopt;
    return rows;
}

bool SqlDatabase::commit()
{
    return endTransaction(QStringLiteral("COMMIT"));
}

bool SqlDatabase::rollback()
{
    return endTransaction(QStringLiteral("ROLLBACK"));
}

bool SqlDatabase::savepoint()
{
    // A savepoint outside a transaction would open one of its own, which its release would commit.
    if (m_db && sqlite3_get_autocommit(m_db) && !run(QStringLiteral("BEGIN"), {}, nullptr))
        return false;
    return run(QStringLiteral("SAVEPOINT part"), {}, nullptr);
}

bool SqlDatabase::releaseSavepoint()
{
    return run(QStringLiteral("RELEASE part"), {}, nullptr);
}

bool SqlDatabase::rollbackToSavepoint()
{
    return run(QStringLiteral("ROLLBACK TO part"), {}, nullptr) && releaseSavepoint();
}

bool SqlDatabase::commitDurably()
{
    if (!commit())
        return false;
    // A full checkpoint syncs the log before it copies the log into the file, and the file after: every commit
    // is then on the disk. Without a log (a file system that refuses WAL), each commit was synced already.
    int logFrames = 0;
    int copiedFrames = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copiedFrames);
    // When every log frame was copied, the log is in the file. Fewer, say 40 of 50, is reported as
    // SQLITE_BUSY even though the checkpoint call returned SQLITE_OK.
    if (rc != SQLITE_OK || copiedFrames < logFrames) {
        setError(rc == SQLITE_OK ? SQLITE_BUSY : rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    clearError();
    return true;
}

bool SqlDatabase::endTransaction(const QString &verb)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("database not connected"));
        return false;
    }
    // In autocommit mode nothing is pending, and COMMIT or ROLLBACK would fail for want of a
    // transaction, so this counts as success.
    if (sqlite3_get_autocommit(m_db)) {
        clearError();
        return true;
    }
    return run(verb, {}, nullptr);
}

sqlite3_stmt *SqlDatabase::prepared(const QString &sql, const QByteArray &text, bool &cached)
{
    cached = false;
    // The cache is keyed by the exact SQL text, so the same statement with other spacing is
    // prepared anew and takes a slot of its own.
    if (sqlite3_stmt *statement = m_statements.value(sql)) {
        cached = true;
        return statement;
    }
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &raw, &tail);
    Statement statement(raw);
    if (rc != SQLITE_OK) {
        setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return nullptr;
    }
    // A text with no statement (empty, or only a comment) or with text after its first statement
    // is refused, since only the first statement would run.
    if (!statement || !QByteArray(tail).trimmed().isEmpty()) {
        setError(SQLITE_MISUSE, QStringLiteral("exactly one statement expected"));
        return nullptr;
    }
    // The statements a program runs again and again are few; one made with its values inside is not kept.
    if (m_statements.size() < kKeptStatements) {
        m_statements.insert(sql, statement.get());
        cached = true;
    }
    // Ownership leaves the unique_ptr either way: to the cache, or to run(), whose done finalizes
    // the statement when cached is false.
    return statement.release();
}

bool SqlDatabase::run(const QString &sql, const QVariantList &params, SqlRows *rows)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("database not connected"));
        return false;
    }
    const QByteArray text = sql.toUtf8();
    bool cached = false;
    sqlite3_stmt *const raw = prepared(sql, text, cached);
    if (!raw)
        return false;
    // A kept statement is made ready for its next run whatever happens to this one; another one goes.
    const auto done = [raw, cached](sqlite3_stmt *) {
        if (cached) {
            sqlite3_reset(raw);
            sqlite3_clear_bindings(raw);
        } else {
            sqlite3_finalize(raw);
        }
    };
    // With done as its deleter, the reset or the finalize runs on every return below.
    const std::unique_ptr<sqlite3_stmt, decltype(done)> statement(raw, done);
    // Each ? must get exactly one value; SQLite would otherwise leave the missing ones NULL
    // without a word.
    if (sqlite3_bind_parameter_count(statement.get()) != params.size()) {
        setError(SQLITE_RANGE, QStringLiteral("parameter count does not match the statement"));
        return false;
    }
    int rc = SQLITE_OK;
    for (int i = 0; i < params.size(); ++i) {
        rc = bindValue(statement.get(), i + 1, params.at(i));
        if (rc != SQLITE_OK) {
            setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
            return false;
        }
    }
    // A write outside a transaction opens one, which commit() ends.
    if (!sqlite3_stmt_readonly(statement.get()) && sqlite3_get_autocommit(m_db)) {
        // The first eight bytes, trimmed and uppercased, decide: " commit;" becomes "COMMIT;" and
        // opens nothing, while "insert into" opens a transaction first.
        const QByteArray verb = text.trimmed().left(8).toUpper();
        if (!verb.startsWith("BEGIN") && !verb.startsWith("COMMIT") && !verb.startsWith("END")
            && !verb.startsWith("ROLLBACK")) {
            rc = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
                return false;
            }
        }
    }
    std::vector<QVariantList> values;
    const int columnCount = sqlite3_column_count(statement.get());
    // Stepping runs to the end even for execute(), whose rows are thrown away, so a statement with
    // effects runs whole.
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (!rows)
            continue;
        QVariantList row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c)
            row.append(columnValue(statement.get(), c));
        values.push_back(std::move(row));
    }
    // Any result other than SQLITE_DONE, such as a constraint or a lock, fails the call, and the
    // rows read so far are dropped.
    if (rc != SQLITE_DONE) {
        setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    if (rows) {
        // Names are read after the last step, so a select that gave no rows still reports its
        // columns.
        QStringList columns;
        for (int c = 0; c < columnCount; ++c)
            columns.append(QString::fromUtf8(sqlite3_column_name(statement.get(), c)));
        *rows = SqlRows(std::move(columns), std::move(values));
    }
    clearError();
    return true;
}

void SqlDatabase::setError(int code, const QString &message)
{
    m_errorCode = code;
    m_errorMessage = message;
    m_errorIsTheFiles = false;
}

void SqlDatabase::clearError()
{
    setError(0, {});
}
