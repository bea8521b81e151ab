/*
 * Carries out SQL on one SQLite file through a single writer connection and a growing pool of
 * read-only ones. Every call takes the same path: Prepare finds or compiles the statement, Bind
 * fills its parameters, the caller steps it, and StatementReset makes it ready for the next use.
 * The writer is guarded by a recursive mutex, so work inside a Transaction can call Execute, Query
 * or Transaction again on the same thread. A query from any other thread goes to a reader and sees
 * committed data only.
 */
#include "backend/service/SqliteDatabase.h"

#include <sqlite3.h>

#include <fmt/format.h>

namespace Zor::Backend::Service {

namespace {

// Resets a cached statement whatever way the call leaves.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset()
    {
        // An unreset statement would keep its read transaction open, leaving the connection on an
        // old snapshot. Clearing the bindings also drops the copied parameter values.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

// Extended codes keep the primary code in their low byte: a unique violation is 2067 (0x813), and
// 0x13 is 19, SQLITE_CONSTRAINT.
bool IsConstraint(int code) { return (code & 0xff) == SQLITE_CONSTRAINT; }

} // namespace

SqliteDatabase::Connection::~Connection()
{
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    for (auto& [sql, statement] : statements) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

std::unique_ptr<SqliteDatabase::Connection> SqliteDatabase::Open(bool readOnly) const
{
    auto connection = std::make_unique<Connection>();
    // SQLite's own connection mutex is left out, so a connection may be used by one thread at a
    // time: the writer under `writerMutex_`, a reader by the query that took it from the pool.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    // SQLite usually hands back a handle even when opening fails; `connection` already owns it and
    // closes it when the exception leaves.
    if (sqlite3_open_v2(path_.c_str(), &connection->db, flags, nullptr) != SQLITE_OK) {
        const std::string reason = connection->db ? sqlite3_errmsg(connection->db) : "out of memory";
        throw DatabaseError(fmt::format("cannot open database {}: {}", path_, reason), false);
    }
    sqlite3_extended_result_codes(connection->db, 1);
    sqlite3_busy_timeout(connection->db, 5000);
    // The journal mode is stored in the file, so readers find it already set and, being read-only,
    // could not change it. Foreign keys are a setting of each connection.
    if (!readOnly) {
        RunPlain(*connection, "PRAGMA journal_mode=WAL");
        RunPlain(*connection, "PRAGMA synchronous=NORMAL");
        // Freed pages are overwritten with zeros, whatever the library's build default.
        RunPlain(*connection, "PRAGMA secure_delete=ON");
    }
    RunPlain(*connection, "PRAGMA foreign_keys=ON");
    return connection;
}

// `path_` must be declared before `writer_`, since Open reads it. The writer creates a missing
// file, which the read-only connections cannot do.
SqliteDatabase::SqliteDatabase(const std::string& path) : path_(path), writer_(Open(false)) {}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::RunPlain(Connection& connection, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(connection.db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError(fmt::format("{} failed: {}", sql, reason), false);
    }
}

void SqliteDatabase::Fail(Connection& connection, const std::string& context)
{
    const int code = sqlite3_extended_errcode(connection.db);
    // The message is copied into the exception before unwinding resets the statement.
    throw DatabaseError(fmt::format("{}: {}", context, sqlite3_errmsg(connection.db)), IsConstraint(code));
}

sqlite3_stmt* SqliteDatabase::Prepare(Connection& connection, std::string_view sql)
{
    const std::string key(sql);
    if (const auto found = connection.statements.find(key); found != connection.statements.end()) {
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    // Only the first statement of the text is compiled; anything after it is ignored. A failed
    // compile is not cached.
    if (sqlite3_prepare_v3(connection.db, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr) != SQLITE_OK) {
        Fail(connection, "prepare failed");
    }
    connection.statements.emplace(key, statement);
    return statement;
}

void SqliteDatabase::Bind(Connection& connection, sqlite3_stmt* statement, const DbParams& params)
{
    // SQLite would treat a parameter left unbound as NULL without an error, so a wrong count is
    // refused here.
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(statement)) {
        throw DatabaseError(fmt::format("statement takes {} parameters, {} given",
                                        sqlite3_bind_parameter_count(statement), params.size()),
                            false);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1: params[0] binds to index 1.
        const int index = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        if (const auto* text = std::get_if<std::string>(&params[i])) {
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the text need not outlive the
            // call.
            rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        } else if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* real = std::get_if<double>(&params[i])) {
            rc = sqlite3_bind_double(statement, index, *real);
        } else {
            rc = sqlite3_bind_null(statement, index);
        }
        if (rc != SQLITE_OK) {
            Fail(connection, "bind failed");
        }
    }
}

std::int64_t SqliteDatabase::Execute(std::string_view sql, const DbParams& params)
{
    const std::lock_guard lock(writerMutex_);
    Connection& connection = *writer_;
    sqlite3_stmt* statement = Prepare(connection, sql);
    const StatementReset reset{statement};
    Bind(connection, statement, params);
    int rc = SQLITE_ROW;
    // Rows, such as those of a RETURNING clause, are stepped over and dropped; the statement is
    // complete only at SQLITE_DONE.
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
    }
    if (rc != SQLITE_DONE) {
        Fail(connection, "statement failed");
    }
    // Read while the lock is held, so no other thread's change can replace the count. Statements
    // other than INSERT, UPDATE and DELETE leave the previous count in place.
    return sqlite3_changes64(connection.db);
}

std::vector<DbRow> SqliteDatabase::QueryOn(Connection& connection, std::string_view sql, const DbParams& params)
{
    sqlite3_stmt* statement = Prepare(connection, sql);
    const StatementReset reset{statement};
    Bind(connection, statement, params);
    std::vector<DbRow> rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            Fail(connection, "query failed");
        }
        DbRow row;
        row.values.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                row.values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
                break;
            case SQLITE_FLOAT:
                row.values.emplace_back(sqlite3_column_double(statement, c));
                break;
            case SQLITE_NULL:
                row.values.emplace_back(nullptr);
                break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                // The size is asked for after the text, as the conversion to text can change it.
                // Building the string from the size keeps embedded zero bytes.
                const int size = sqlite3_column_bytes(statement, c);
                row.values.emplace_back(std::string(text ? text : "", static_cast<std::size_t>(size)));
                break;
            }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteDatabase::FlushDeletions()
{
    const std::lock_guard lock(writerMutex_);
    // The mutex is recursive, so a depth above 0 here means that this very thread is inside a
    // transaction.
    if (transactionDepth_ > 0) {
        throw DatabaseError("a checkpoint cannot run inside a transaction", false);
    }
    RunPlain(*writer_, "PRAGMA wal_checkpoint(TRUNCATE)");
}

std::vector<DbRow> SqliteDatabase::Query(std::string_view sql, const DbParams& params)
{
    // Inside this thread's transaction the query must see its uncommitted changes: use the writer.
    if (transactionThread_.load() == std::this_thread::get_id()) {
        const std::lock_guard lock(writerMutex_);
        return QueryOn(*writer_, sql, params);
    }
    std::unique_ptr<Connection> reader;
    {
        const std::lock_guard lock(readersMutex_);
        if (!idleReaders_.empty()) {
            reader = std::move(idleReaders_.back());
            idleReaders_.pop_back();
        }
    }
    if (!reader) {
        // Opened outside the lock so that other queries are not held up. The pool grows to the
        // largest number of queries that ran at once.
        reader = Open(true);
    }
    std::vector<DbRow> rows;
    try {
        rows = QueryOn(*reader, sql, params);
    } catch (...) {
        const std::lock_guard lock(readersMutex_);
        idleReaders_.push_back(std::move(reader));
        throw;
    }
    const std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(std::move(reader));
    return rows;
}

void SqliteDatabase::Transaction(const std::function<void()>& work)
{
    const std::lock_guard lock(writerMutex_);
    // A nested call joins the outer transaction without a savepoint: its changes are undone only
    // if the exception also leaves the outermost call.
    if (transactionDepth_ > 0) {
        ++transactionDepth_;
        try {
            work();
        } catch (...) {
            --transactionDepth_;
            throw;
        }
        --transactionDepth_;
        return;
    }
    // IMMEDIATE takes the write lock now rather than at the first change. If this throws, the
    // depth is still 0 and there is nothing to roll back.
    RunPlain(*writer_, "BEGIN IMMEDIATE");
    transactionDepth_ = 1;
    transactionThread_ = std::this_thread::get_id();
    const auto finish = [this] {
        transactionDepth_ = 0;
        transactionThread_ = std::thread::id{};
    };
    try {
        work();
        finish();
        RunPlain(*writer_, "COMMIT");
    } catch (...) {
        finish();
        // Called directly rather than through RunPlain, whose exception would replace the one
        // being passed on.
        sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace Zor::Backend::Service
