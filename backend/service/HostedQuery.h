#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zor::Backend::Service {

// The query grammar of the hosted tables. Parameters (percent-decoded, '+' read as a space):
//   <column>=eq.<value>      equality
//   <column>=ilike.<value>   case-insensitive pattern: '*' and '%' match any run, '\' makes the next character
//                            literal
//   select=<col>[,<col>...] | select=*      the columns of each answered row
//   order=<col>[.asc|.desc]                 one sort column
//   limit=<1..100>
//   on_conflict=<col>                       the key of an upsert
// Column names are lower-case letters, digits and '_'. Any other parameter, operator or form, and any parameter
// given twice, is refused with ApiError 400. Which columns a table takes is the table's own check.
struct HostedQuery {
    enum class Op { Eq, Ilike };
    struct Filter {
        std::string column;
        Op op = Op::Eq;
        std::string value;
    };
    struct Order {
        std::string column;
        bool descending = false;
    };

    std::vector<Filter> filters;
    // None for "*" or no select: every column of the table.
    std::optional<std::vector<std::string>> select;
    std::optional<Order> order;
    std::optional<int> limit;
    std::optional<std::string> onConflict;

    // Throws ApiError 400.
    static HostedQuery Parse(std::string_view query);
    // The decoded name=value pairs of a query in order. Throws ApiError 400 for a bad escape or a piece without '='.
    static std::vector<std::pair<std::string, std::string>> Pairs(std::string_view query);
    // The filter on `column`, or null.
    const Filter* Find(std::string_view column) const;

    static constexpr int kMaxLimit = 100;
};

// The "Prefer" header of a hosted table request: a comma-separated set of "return=minimal",
// "return=representation" and "resolution=merge-duplicates". Anything else is refused with ApiError 400.
struct HostedPrefer {
    bool representation = false;
    bool mergeDuplicates = false;

    static HostedPrefer Parse(std::string_view header);
};

} // namespace Zor::Backend::Service
