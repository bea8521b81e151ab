#pragma once

#include "backend/service/Database.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Zor::Backend::Service {

// The embedded store: one SQLite file in write-ahead-log mode with a busy timeout, foreign keys and secure delete on.
// One writer connection takes every change and every transaction, one at a time; queries outside a transaction
// run on a pool of reader connections alongside it (each sees the last committed state). Prepared statements are
// cached per connection.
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
    // A truncating checkpoint of the write-ahead log (deleted pages are zeroed: secure_delete is on).
    void FlushDeletions() override;

private:
    struct Connection {
        sqlite3* db = nullptr;
        std::unordered_map<std::string, sqlite3_stmt*> statements;
        ~Connection();
    };
    std::unique_ptr<Connection> Open(bool readOnly) const;
    std::vector<DbRow> QueryOn(Connection& connection, std::string_view sql, const DbParams& params);
    static sqlite3_stmt* Prepare(Connection& connection, std::string_view sql);
    static void Bind(Connection& connection, sqlite3_stmt* statement, const DbParams& params);
    [[noreturn]] static void Fail(Connection& connection, const std::string& context);
    static void RunPlain(Connection& connection, const char* sql);

    const std::string path_;
    std::recursive_mutex writerMutex_;
    std::unique_ptr<Connection> writer_;
    int transactionDepth_ = 0;
    std::atomic<std::thread::id> transactionThread_{};

    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> idleReaders_;
};

} // namespace Zor::Backend::Service
