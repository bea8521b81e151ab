/*
 * Exercises the SQLite wrapper and the schema migration against real database files. Each test
 * gets its own randomly named temporary directory, made when the fixture is constructed and
 * removed in TearDown. Every database object is local to a test body, so its lifetime ends before
 * the directory is removed.
 */
#include "backend/service/SqliteDatabase.h"

#include "backend/service/Crypto.h"
#include "backend/service/Schema.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Zor::Backend::Service {
namespace {

class SqliteDatabaseTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The error_code overload reports failure instead of throwing, so a failed cleanup does
        // not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string Path() const { return (dir_ / "test.sqlite3").string(); }

    std::filesystem::path dir_ = [] {
        auto dir = std::filesystem::temp_directory_path() / ("zor-db-" + Crypto::RandomHex(6));
        std::filesystem::create_directories(dir);
        return dir;
    }();
};

TEST_F(SqliteDatabaseTest, WalModeAndBoundParameters)
{
    SqliteDatabase db(Path());
    EXPECT_EQ(db.Query("PRAGMA journal_mode").front().Text(0), "wal");
    EXPECT_EQ(db.Query("PRAGMA foreign_keys").front().Int(0), 1);
    db.Execute("CREATE TABLE t (name TEXT, n INTEGER)");
    // Spliced into the SQL, this text would end the string and drop the table; bound as a value it
    // must come back unchanged.
    const std::string hostile = "x'); DROP TABLE t; --";
    db.Execute("INSERT INTO t (name, n) VALUES (?, ?)", {hostile, std::int64_t{7}});
    const auto rows = db.Query("SELECT name, n FROM t WHERE name = ?", {hostile});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().Text(0), hostile);
    EXPECT_EQ(rows.front().Int(1), 7);
    // One placeholder and no value must be refused.
    EXPECT_THROW(db.Execute("INSERT INTO t (name) VALUES (?)", {}), DatabaseError);
}

TEST_F(SqliteDatabaseTest, TransactionsCommitOrRollBackWhole)
{
    SqliteDatabase db(Path());
    db.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    db.Transaction([&] {
        db.Execute("INSERT INTO t (id) VALUES (1)");
        db.Transaction([&] { db.Execute("INSERT INTO t (id) VALUES (2)"); });
    });
    EXPECT_THROW(db.Transaction([&] {
        db.Execute("INSERT INTO t (id) VALUES (3)");
        db.Transaction([&] { db.Execute("INSERT INTO t (id) VALUES (4)"); });
        db.Execute("INSERT INTO t (id) VALUES (1)"); // duplicate key: the whole transaction goes
    }),
                 DatabaseError);
    // Rows 1 and 2 remain. Row 4 is gone too, although its inner transaction had returned
    // normally.
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM t").front().Int(0), 2);
    try {
        db.Execute("INSERT INTO t (id) VALUES (1)");
        // Reached only when the duplicate insert does not throw.
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.constraint);
    }
}

TEST_F(SqliteDatabaseTest, MigrationIsIdempotent)
{
    {
        // The inner scope ends this connection's life, so that the second migration meets a file
        // already at the current version with a row in it.
        SqliteDatabase db(Path());
        EXPECT_EQ(Schema::StoredVersion(db), 0);
        Schema::Migrate(db);
        EXPECT_EQ(Schema::StoredVersion(db), Schema::CurrentVersion());
        db.Execute("INSERT INTO users (id, username, display_name, character_id, created_at) VALUES "
                   "('u1', 'Name', 'Name', 'soldier_01', 0)");
    }
    SqliteDatabase db(Path());
    Schema::Migrate(db);
    EXPECT_EQ(Schema::StoredVersion(db), Schema::CurrentVersion());
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM users").front().Int(0), 1);
    // Usernames are unique ignoring case.
    EXPECT_THROW(db.Execute("INSERT INTO users (id, username, display_name, character_id, created_at) VALUES "
                            "('u2', 'NAME', 'x', 'soldier_01', 0)"),
                 DatabaseError);
}

} // namespace
} // namespace Zor::Backend::Service
