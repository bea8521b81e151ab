#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Zor::Backend::Service {

// One bound parameter or one result column. SQL text never carries request data: values go through these.
using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using DbParams = std::vector<DbValue>;

// One result row; accessors give a neutral value (0, empty) for NULL or a column of another type.
struct DbRow {
    std::vector<DbValue> values;

    std::int64_t Int(std::size_t column) const;
    std::string Text(std::size_t column) const;
    bool IsNull(std::size_t column) const;
};

// A failed statement. `constraint` is set when a uniqueness or foreign-key rule refused the change.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& what, bool constraint) : std::runtime_error(what), constraint(constraint) {}
    const bool constraint;
};

// The store the service keeps its data in: plain SQL with positional "?" parameters, written in the common
// dialect (ON CONFLICT upserts, INTEGER milliseconds, TEXT ids) so another engine can implement it later.
class Database {
public:
    virtual ~Database() = default;

    // Runs one statement; returns the number of rows it changed. Throws DatabaseError.
    virtual std::int64_t Execute(std::string_view sql, const DbParams& params = {}) = 0;
    // Runs one query and returns all its rows. Throws DatabaseError.
    virtual std::vector<DbRow> Query(std::string_view sql, const DbParams& params = {}) = 0;
    // Runs `work` as one transaction: committed when it returns, rolled back when it throws (the exception
    // then propagates). Nested calls join the outer transaction. Other threads wait until it ends.
    virtual void Transaction(const std::function<void()>& work) = 0;
    // Moves committed changes out of any side file (a write-ahead log) into the main file and empties that side
    // file, so deleted bytes leave the disk; a store without side files does nothing. Call outside a transaction.
    virtual void FlushDeletions() {}
};

} // namespace Zor::Backend::Service
