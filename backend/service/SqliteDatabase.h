#pragma once

#include "backend/service/Database.h"

#include <mutex>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace Zor::Backend::Service {

// The embedded store: one SQLite file in write-ahead-log mode with a busy timeout and foreign keys on.
// One connection serves every thread, one statement (or transaction) at a time; prepared statements are cached.
class SqliteDatabase final : public Database {
public:
    // Opens (creating when missing) the database file. Throws DatabaseError when it cannot be opened.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::int64_t Execute(std::string_view sql, const DbParams& params = {}) override;
    std::vector<DbRow> Query(std::string_view sql, const DbParams& params = {}) override;
    void Transaction(const std::function<void()>& work) override;

private:
    sqlite3_stmt* Prepare(std::string_view sql);
    void Bind(sqlite3_stmt* statement, const DbParams& params);
    void Fail(const std::string& context);
    void RunPlain(const char* sql);

    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
    int transactionDepth_ = 0;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

} // namespace Zor::Backend::Service
