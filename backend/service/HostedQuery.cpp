/*
 * Turns a raw query string and a "Prefer" header into typed values, refusing what it does not
 * know. Pairs cuts the string at '&' and '=' and then decodes both halves; HostedQuery::Parse
 * takes those pairs and sorts them by name into select, order, limit, conflict key or filter.
 * Column names pass through Column before they are stored, which checks their form but not whether
 * a table has them. HostedPrefer::Parse is separate and shares no state with the query side.
 */
#include "backend/service/HostedQuery.h"

#include "backend/service/ApiError.h"
#include "backend/service/Text.h"

#include <charconv>

namespace Zor::Backend::Service {

namespace {

[[noreturn]] void Refuse(const std::string& message) { throw ApiError(400, "invalid_query", message); }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Both hex digits must lie inside the text, so "%4" at the end is refused like "%zz". Example:
// "%2A" gives 2 * 16 + 10 = 42, which is '*'.
std::string Decode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%') {
            const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                Refuse("The query holds a malformed escape.");
            }
            out.push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits; the loop's own step passes the '%'.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool IsColumnName(std::string_view name)
{
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

std::string Column(std::string_view name)
{
    if (!IsColumnName(name)) {
        Refuse("The query names a column that does not exist.");
    }
    return std::string(name);
}

} // namespace

// Splitting comes before decoding, so an escaped '&' or '=' stays part of its name or value.
std::vector<std::pair<std::string, std::string>> HostedQuery::Pairs(std::string_view query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start < query.size()) {
        // The last piece has no '&', so npos is clamped to the size. For "a=1&b=2" the ends are 3
        // and 7, and start becomes 8, which stops the loop.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view piece = query.substr(start, end - start);
        start = end + 1;
        // Doubled or trailing '&' is tolerated.
        if (piece.empty()) {
            continue;
        }
        // The first '=' separates, so "a=b=c" has the value "b=c".
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            Refuse("Every query parameter needs a name and a value.");
        }
        std::string name = Decode(piece.substr(0, equals));
        std::string value = Decode(piece.substr(equals + 1));
        // Names are compared decoded, so an escaped spelling of a known name still counts as a
        // repeat.
        for (const auto& [known, ignored] : pairs) {
            if (known == name) {
                Refuse("A query parameter is given twice.");
            }
        }
        pairs.emplace_back(std::move(name), std::move(value));
    }
    return pairs;
}

HostedQuery HostedQuery::Parse(std::string_view query)
{
    HostedQuery parsed;
    for (auto& [name, value] : Pairs(query)) {
        if (name == "select") {
            // Leaving select unset is what stands for all columns.
            if (value == "*") {
                continue;
            }
            std::vector<std::string> columns;
            std::size_t start = 0;
            // The "<=" visits the empty piece after a trailing comma: in "a," start reaches 2,
            // equal to the size, and Column refuses the empty name. An empty select is refused the
            // same way.
            while (start <= value.size()) {
                const std::size_t end = std::min(value.find(',', start), value.size());
                columns.push_back(Column(std::string_view(value).substr(start, end - start)));
                start = end + 1;
            }
            parsed.select = std::move(columns);
        } else if (name == "order") {
            Order order;
            const std::size_t dot = value.find('.');
            // Without a dot the count is npos and the whole value is the column, sorted ascending.
            order.column = Column(std::string_view(value).substr(0, dot));
            if (dot != std::string::npos) {
                const std::string_view direction = std::string_view(value).substr(dot + 1);
                if (direction != "asc" && direction != "desc") {
                    Refuse("An order is a column, then \".asc\" or \".desc\".");
                }
                order.descending = direction == "desc";
            }
            parsed.order = std::move(order);
        } else if (name == "limit") {
            int limit = 0;
            const auto result = std::from_chars(value.data(), value.data() + value.size(), limit);
            // The pointer test catches trailing text such as "1x"; a number too large for int sets
            // the error code.
            if (result.ec != std::errc() || result.ptr != value.data() + value.size() || limit < 1 ||
                limit > kMaxLimit) {
                Refuse("A limit is a whole number from 1 to 100.");
            }
            parsed.limit = limit;
        } else if (name == "on_conflict") {
            parsed.onConflict = Column(value);
        } else {
            // Any other name is taken as a column, so a misspelled keyword such as "limits=5"
            // fails for want of an operator. One prefix is cut: "eq.eq.x" leaves "eq.x".
            Filter filter;
            filter.column = Column(name);
            if (value.rfind("eq.", 0) == 0) {
                filter.op = Op::Eq;
                filter.value = value.substr(3);
            } else if (value.rfind("ilike.", 0) == 0) {
                filter.op = Op::Ilike;
                filter.value = value.substr(6);
            } else {
                Refuse("A filter is \"eq.\" or \"ilike.\" followed by its value.");
            }
            parsed.filters.push_back(std::move(filter));
        }
    }
    return parsed;
}

// Returns the first match; after Parse there is at most one per column. The pointer goes into
// filters and lasts only as long as that vector is unchanged.
const HostedQuery::Filter* HostedQuery::Find(std::string_view column) const
{
    for (const auto& filter : filters) {
        if (filter.column == column) {
            return &filter;
        }
    }
    return nullptr;
}

// Items are trimmed and blank ones skipped, so an empty header keeps the defaults. If both return
// forms appear, the later one wins.
HostedPrefer HostedPrefer::Parse(std::string_view header)
{
    HostedPrefer prefer;
    std::size_t start = 0;
    while (start < header.size()) {
        const std::size_t end = std::min(header.find(',', start), header.size());
        const std::string item = Text::Trim(header.substr(start, end - start));
        start = end + 1;
        if (item == "return=minimal") {
            prefer.representation = false;
        } else if (item == "return=representation") {
            prefer.representation = true;
        } else if (item == "resolution=merge-duplicates") {
            prefer.mergeDuplicates = true;
        } else if (!item.empty()) {
            throw ApiError(400, "invalid_prefer", "The Prefer header asks for something this server does not do.");
        }
    }
    return prefer;
}

} // namespace Zor::Backend::Service
