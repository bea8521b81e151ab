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
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

bool IsConstraint(int code) { return (code & 0xff) == SQLITE_CONSTRAINT; }

} // namespace

SqliteDatabase::SqliteDatabase(const std::string& path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(fmt::format("cannot open database {}: {}", path, reason), false);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    RunPlain("PRAGMA journal_mode=WAL");
    RunPlain("PRAGMA synchronous=NORMAL");
    RunPlain("PRAGMA foreign_keys=ON");
}

SqliteDatabase::~SqliteDatabase()
{
    for (auto& [sql, statement] : statements_) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(db_);
}

void SqliteDatabase::RunPlain(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError(fmt::format("{} failed: {}", sql, reason), false);
    }
}

void SqliteDatabase::Fail(const std::string& context)
{
    const int code = sqlite3_extended_errcode(db_);
    throw DatabaseError(fmt::format("{}: {}", context, sqlite3_errmsg(db_)), IsConstraint(code));
}

sqlite3_stmt* SqliteDatabase::Prepare(std::string_view sql)
{
    const std::string key(sql);
    if (const auto found = statements_.find(key); found != statements_.end()) {
        return found->second;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        Fail("prepare failed");
    }
    statements_.emplace(key, statement);
    return statement;
}

void SqliteDatabase::Bind(sqlite3_stmt* statement, const DbParams& params)
{
    if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(statement)) {
        throw DatabaseError(fmt::format("statement takes {} parameters, {} given",
                                        sqlite3_bind_parameter_count(statement), params.size()),
                            false);
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        if (const auto* text = std::get_if<std::string>(&params[i])) {
            rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        } else if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* real = std::get_if<double>(&params[i])) {
            rc = sqlite3_bind_double(statement, index, *real);
        } else {
            rc = sqlite3_bind_null(statement, index);
        }
        if (rc != SQLITE_OK) {
            Fail("bind failed");
        }
    }
}

std::int64_t SqliteDatabase::Execute(std::string_view sql, const DbParams& params)
{
    const std::lock_guard lock(mutex_);
    sqlite3_stmt* statement = Prepare(sql);
    const StatementReset reset{statement};
    Bind(statement, params);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(statement);
    }
    if (rc != SQLITE_DONE) {
        Fail("statement failed");
    }
    return sqlite3_changes64(db_);
}

std::vector<DbRow> SqliteDatabase::Query(std::string_view sql, const DbParams& params)
{
    const std::lock_guard lock(mutex_);
    sqlite3_stmt* statement = Prepare(sql);
    const StatementReset reset{statement};
    Bind(statement, params);
    std::vector<DbRow> rows;
    const int columns = sqlite3_column_count(statement);
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            Fail("query failed");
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

void SqliteDatabase::Transaction(const std::function<void()>& work)
{
    const std::lock_guard lock(mutex_);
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
    RunPlain("BEGIN IMMEDIATE");
    transactionDepth_ = 1;
    try {
        work();
        transactionDepth_ = 0;
        RunPlain("COMMIT");
    } catch (...) {
        transactionDepth_ = 0;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace Zor::Backend::Service
