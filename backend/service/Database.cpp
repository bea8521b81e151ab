/*
 * Reads single columns of a result row without throwing, treating an index past the end like NULL.
 */
#include "backend/service/Database.h"

namespace Zor::Backend::Service {

std::int64_t DbRow::Int(std::size_t column) const
{
    if (column >= values.size()) {
        return 0;
    }
    if (const auto* i = std::get_if<std::int64_t>(&values[column])) {
        return *i;
    }
    // The fraction is cut toward zero: 2.9 gives 2.
    if (const auto* d = std::get_if<double>(&values[column])) {
        return static_cast<std::int64_t>(*d);
    }
    return 0;
}

std::string DbRow::Text(std::size_t column) const
{
    if (column >= values.size()) {
        return {};
    }
    if (const auto* s = std::get_if<std::string>(&values[column])) {
        return *s;
    }
    return {};
}

bool DbRow::IsNull(std::size_t column) const
{
    // The bounds check must come first, as it guards the index.
    return column >= values.size() || std::holds_alternative<std::nullptr_t>(values[column]);
}

} // namespace Zor::Backend::Service
