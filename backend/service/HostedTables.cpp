/*
 * Answers table-style requests (GET, POST, PATCH, DELETE) with rows as JSON, limited to what the
 * calling user may see or change. Handle checks the table name and picks the method. Read builds
 * its SQL from the static descriptions in Views: request names are looked up there and request
 * values are bound as parameters, so no request text becomes SQL. Insert, Patch and Delete have a
 * branch per table that checks the query, the owner and the values before writing, either directly
 * or through the room, squad and account services.
 */
#include "backend/service/HostedTables.h"

#include "backend/service/AccountService.h"
#include "backend/service/ApiError.h"
#include "backend/service/Clock.h"
#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/RequestBody.h"
#include "backend/service/RoomService.h"
#include "backend/service/ServiceSettings.h"
#include "backend/service/SquadService.h"
#include "backend/service/Text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace Zor::Backend::Service {

namespace {

// Decides both how a filter value is bound (Bound) and how a cell is written to JSON (CellOf).
enum class Kind { Text, Int, Bool, Time };

struct ColumnDef {
    const char* name;
    // The column's SQL expression; "{now}" stands for the current time in milliseconds.
    const char* sql;
    Kind kind;
    // Applies to "eq" filters; patterns are governed by the view's ilikeColumn instead.
    bool filterable;
};

// A readable table: its columns, the rows the caller may see (`where` binds the caller's id `callerParams`
// times) and the column that answers `ilike`.
struct ViewDef {
    // The name the request uses, which may differ from the database table in `from`. The alias set
    // in `from` is the one the column expressions refer to.
    const char* table;
    std::vector<ColumnDef> columns;
    const char* from;
    const char* where;
    int callerParams;
    // Null when the table takes no patterns. Otherwise ilikeSql is what the pattern is compared
    // with, a key column rather than the displayed one, because the pattern has been case-folded.
    const char* ilikeColumn;
    const char* ilikeSql;
    // Ends each sort, so rows with equal sort values keep a definite order; it is the whole sort
    // when the request names none.
    const char* tieBreak;
};

// Built once on first use and never changed, so references and pointers into it stay valid. A
// WHERE of "1 = 1" limits nothing but lets filters be appended with AND; for squad_members the
// limit to the caller's squad is made in Read. A new view must keep callerParams equal to the
// number of '?' in its WHERE.
const std::vector<ViewDef>& Views()
{
    static const std::vector<ViewDef> views = {
        {"match_room_members",
         {{"match_id", "m.room_id", Kind::Text, true},
          {"user_id", "m.user_id", Kind::Text, true},
          {"joined_at", "m.joined_at", Kind::Time, false}},
         "room_members m",
         "m.user_id = ?",
         1,
         nullptr,
         nullptr,
         "m.rowid"},
        {"match_rooms",
         {{"id", "r.id", Kind::Text, true},
          {"mode", "r.mode", Kind::Text, true},
          {"region", "r.region", Kind::Text, true},
          {"status", "r.status", Kind::Text, true},
          {"max_players", "r.max_players", Kind::Int, true}},
         "rooms r",
         "EXISTS (SELECT 1 FROM room_members m WHERE m.room_id = r.id AND m.user_id = ?)",
         1,
         nullptr,
         nullptr,
         "r.rowid"},
        {"player_directory",
         {{"user_id", "u.id", Kind::Text, true},
          {"display_name", "u.display_name", Kind::Text, true},
          {"character_id", "u.character_id", Kind::Text, true}},
         "users u",
         "1 = 1",
         0,
         "display_name",
         "u.display_name_key",
         "u.rowid"},
        {"squad_members",
         {{"squad_id", "m.squad_id", Kind::Text, true},
          {"user_id", "m.user_id", Kind::Text, true},
          {"is_ready", "m.is_ready", Kind::Bool, true}},
         "squad_members m",
         "1 = 1",
         0,
         nullptr,
         nullptr,
         "m.join_order"},
        {"squad_invites",
         {{"id", "i.id", Kind::Text, true},
          {"squad_id", "i.squad_id", Kind::Text, true},
          {"inviter_user_id", "i.inviter_id", Kind::Text, true},
          {"invitee_user_id", "i.invitee_id", Kind::Text, true},
          {"status", "CASE WHEN i.status = 'pending' AND i.expires_at <= {now} THEN 'expired' ELSE i.status END",
           Kind::Text, true},
          {"expires_at", "i.expires_at", Kind::Time, false},
          {"created_at", "i.created_at", Kind::Time, false}},
         "squad_invites i",
         "i.invitee_id = ?",
         1,
         nullptr,
         nullptr,
         "i.rowid"},
    };
    return views;
}

// Holds more names than Views, such as "squads", which can be inserted but not read. Handle uses
// it to tell an unknown table (404) from a known one that lacks the method (405).
const std::vector<std::string>& KnownTables()
{
    static const std::vector<std::string> tables = {"matchmaking_tickets", "match_room_members", "match_rooms",
                                                    "app_runtime_config", "player_directory",   "squads",
                                                    "squad_members",      "squad_invites"};
    return tables;
}

// Being noreturn, these two may end a branch of a function that must return a value, as in
// ColumnOf and Bound.
[[noreturn]] void Refuse(const char* code, const std::string& message) { throw ApiError(400, code, message); }
[[noreturn]] void Forbidden(const std::string& message) { throw ApiError(403, "forbidden", message); }

// Writes the time into the SQL as digits rather than binding it, so an expression can be repeated
// in the select list, filter and sort without adding parameters. With now = 1000, "i.expires_at <=
// {now}" becomes "i.expires_at <= 1000".
std::string WithNow(std::string_view sql, std::int64_t now)
{
    std::string out(sql);
    const std::string value = std::to_string(now);
    // The search resumes behind the inserted digits; 5 is the length of "{now}".
    for (std::size_t at = out.find("{now}"); at != std::string::npos; at = out.find("{now}", at + value.size())) {
        out.replace(at, 5, value);
    }
    return out;
}

// The query parser checks only the form of a name; whether the table has it is settled here.
const ColumnDef& ColumnOf(const ViewDef& view, const std::string& name)
{
    for (const auto& column : view.columns) {
        if (name == column.name) {
            return column;
        }
    }
    Refuse("unknown_column", "The query names a column this table does not have.");
}

// A filter value as the column's type binds it.
DbValue Bound(const ColumnDef& column, const std::string& value)
{
    switch (column.kind) {
    case Kind::Bool:
        // Bound as 1 or 0, the form CellOf reads back. Other spellings such as "1" or "TRUE" are
        // refused.
        if (value == "true") {
            return std::int64_t{1};
        }
        if (value == "false") {
            return std::int64_t{0};
        }
        Refuse("invalid_filter", "A true-or-false column is compared with true or false.");
    case Kind::Int: {
        std::int64_t number = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value must be a number that fits 64 bits: "4" passes, while "4x" and an empty
        // value do not.
        if (result.ec != std::errc() || result.ptr != value.data() + value.size()) {
            Refuse("invalid_filter", "A number column is compared with a whole number.");
        }
        return number;
    }
    // Read stops these earlier, as the time columns in Views are not filterable.
    case Kind::Time:
        Refuse("invalid_filter", "Time columns cannot be filtered.");
    case Kind::Text:
        break;
    }
    return value;
}

// An `ilike` value: exact (the folded literal) when it holds no wildcard, else a LIKE pattern over folded text
// with '\' escapes.
struct Pattern {
    // True until a wildcard is met; it tells Read whether to compare with "=" or LIKE.
    bool exact = true;
    std::string value;
};

// Collects literal runs and closes one at each wildcard. A lower-case example: "ab*_c" flushes
// "ab", adds '%', then flushes "_c" with its underscore escaped, giving the LIKE pattern "ab%\_c".
// "a\*b" holds no wildcard, so it is an exact search for "a*b".
Pattern IlikePattern(std::string_view raw)
{
    Pattern pattern;
    std::string literal;  // the literal run not yet folded
    std::string like;
    const auto flush = [&] {
        // Folds first and escapes second, so a '%', '_' or backslash meant literally matches
        // itself. The unfolded run is kept as well, for the exact case.
        for (const char c : Text::FoldCase(literal)) {
            if (c == '%' || c == '_' || c == '\\') {
                like.push_back('\\');
            }
            like.push_back(c);
        }
        pattern.value += literal;
        literal.clear();
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // A backslash at the very end has nothing to escape and falls through to the literal
        // branch.
        if (c == '\\' && i + 1 < raw.size()) {
            literal.push_back(raw[++i]);
        } else if (c == '*' || c == '%') {
            flush();
            like.push_back('%');
            pattern.exact = false;
        } else {
            literal.push_back(c);
        }
    }
    // Closes the run after the last wildcard, or the whole text if there was none.
    flush();
    pattern.value = pattern.exact ? Text::FoldCase(pattern.value) : like;
    return pattern;
}

// The index is the column's place in the SELECT list, so both must follow the same order. Times
// are stored in milliseconds and answered as text.
nlohmann::json CellOf(const DbRow& row, std::size_t index, Kind kind)
{
    switch (kind) {
    case Kind::Int: return row.Int(index);
    case Kind::Bool: return row.Int(index) != 0;
    case Kind::Time: return Text::FormatTime(row.Int(index));
    case Kind::Text: break;
    }
    return row.Text(index);
}

// Only `on_conflict=<key>` may come with an insert.
void InsertQueryOnly(const HostedQuery& query, const char* key)
{
    if (!query.filters.empty() || query.select || query.order || query.limit) {
        Refuse("invalid_query", "An insert takes no filter, select, order or limit.");
    }
    // The conflict key is optional, but if given it must be the table's own. A null key means the
    // table takes none.
    if (query.onConflict && (!key || *query.onConflict != key)) {
        Refuse("invalid_query", "This table has no such conflict key.");
    }
}

// A change names its rows by these filters, all of them "eq", and nothing else.
void ChangeFilters(const HostedQuery& query, std::initializer_list<const char*> required)
{
    if (query.select || query.order || query.limit || query.onConflict) {
        Refuse("invalid_query", "A change takes filters only.");
    }
    // Without this an unfiltered change would be reported only as lacking some filters.
    if (query.filters.empty()) {
        Refuse("filter_required", "A change needs a filter.");
    }
    for (const auto& filter : query.filters) {
        if (filter.op != HostedQuery::Op::Eq ||
            std::none_of(required.begin(), required.end(), [&](const char* name) { return filter.column == name; })) {
            Refuse("invalid_filter", "This change takes other filters.");
        }
    }
    // Together with the loop above and the parser's refusal of repeated names, this leaves exactly
    // the required filters. Callers rely on it when they use the result of Find without a null
    // check.
    for (const char* name : required) {
        if (!query.Find(name)) {
            Refuse("filter_required", "This change needs more filters.");
        }
    }
}

// Bytes that are not valid UTF-8 are replaced in the output; with the default handling dump would
// throw on them.
HostedTables::Result Rows(int status, const nlohmann::json& rows)
{
    return HostedTables::Result{status, rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

// The new row is sent back only if the request asked for it, wrapped in an array so it has the
// same shape as a read.
HostedTables::Result Inserted(const HostedPrefer& prefer, nlohmann::json row)
{
    if (!prefer.representation) {
        return HostedTables::Result{201, ""};
    }
    return Rows(201, nlohmann::json::array({std::move(row)}));
}

} // namespace

HostedTables::HostedTables(Database& db, const Clock& clock, const ServiceSettings& settings,
                           AccountService& accounts, RoomService& rooms, SquadService& squads)
    : db_(db), clock_(clock), settings_(settings), accounts_(accounts), rooms_(rooms), squads_(squads)
{
}

// `userId` is the caller, against whom the ownership checks below compare. The name check comes
// first, so an unknown table is 404 whatever the method.
HostedTables::Result HostedTables::Handle(const std::string& method, const std::string& table,
                                          const HostedQuery& query, const HostedPrefer& prefer,
                                          const std::string& body, const std::string& userId)
{
    if (std::find(KnownTables().begin(), KnownTables().end(), table) == KnownTables().end()) {
        throw ApiError(404, "table_not_found", "No such table.");
    }
    if (method == "GET") {
        return Read(table, query, userId);
    }
    if (method == "POST") {
        return Insert(table, query, prefer, body, userId);
    }
    if (method == "PATCH") {
        return Patch(table, query, body, userId);
    }
    if (method == "DELETE") {
        return Delete(table, query, userId);
    }
    throw ApiError(405, "method_not_allowed", "This table does not take this method.");
}

// Checks access first, then builds one SELECT. Parameters must be added in the order of their '?':
// the caller's id for the view, one value per filter, then the limit.
HostedTables::Result HostedTables::Read(const std::string& table, const HostedQuery& query, const std::string& userId)
{
    // These rows come from the settings in memory and so have no view.
    if (table == "app_runtime_config") {
        return RuntimeConfig(query);
    }
    const auto view = std::find_if(Views().begin(), Views().end(), [&](const ViewDef& v) { return table == v.table; });
    if (view == Views().end()) {
        throw ApiError(405, "method_not_allowed", "This table cannot be read.");
    }
    if (query.onConflict) {
        Refuse("invalid_query", "A read takes no conflict key.");
    }
    // Whose rows: the caller's own, and of squads only the caller's squad.
    const auto* owner = query.Find(table == "squad_invites" ? "invitee_user_id" : "user_id");
    // Tables with an owner are already limited by their WHERE; this answers a foreign id with 403
    // instead of an empty list. The two exempt tables hold rows about other players that the
    // caller may read.
    if (owner && table != "player_directory" && table != "squad_members" && owner->value != userId) {
        Forbidden("These rows belong to another player.");
    }
    // This view has no limit of its own, so the check is what keeps other squads' members from
    // being listed. The required filter is then applied to the SQL like any other.
    if (table == "squad_members") {
        const auto* squad = query.Find("squad_id");
        if (!squad || squad->op != HostedQuery::Op::Eq) {
            Refuse("filter_required", "Name the squad with squad_id=eq.");
        }
        if (squads_.SquadOf(userId) != squad->value) {
            Forbidden("Only members read a squad.");
        }
    }

    // Read once, so that a computed status has the same meaning in the output, the filter and the
    // sort.
    const std::int64_t now = clock_.NowMs();
    std::vector<const ColumnDef*> columns;
    // Columns are fetched in the order asked for. One named twice is fetched twice but ends as a
    // single JSON key.
    if (query.select) {
        for (const auto& name : *query.select) {
            columns.push_back(&ColumnOf(*view, name));
        }
    } else {
        for (const auto& column : view->columns) {
            columns.push_back(&column);
        }
    }
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + WithNow(columns[i]->sql, now);
    }
    sql += fmt::format(" FROM {} WHERE {}", view->from, view->where);
    // One copy of the caller's id for each '?' in the view's WHERE, none when callerParams is 0.
    DbParams params(static_cast<std::size_t>(view->callerParams), userId);
    for (const auto& filter : query.filters) {
        const ColumnDef& column = ColumnOf(*view, filter.column);
        if (filter.op == HostedQuery::Op::Ilike) {
            if (!view->ilikeColumn || filter.column != view->ilikeColumn) {
                Refuse("invalid_filter", "This column takes no pattern.");
            }
            const Pattern pattern = IlikePattern(filter.value);
            // The ESCAPE character in the SQL is a single backslash, the one IlikePattern writes
            // before literal wildcards.
            sql += std::string(" AND ") + view->ilikeSql + (pattern.exact ? " = ?" : " LIKE ? ESCAPE '\\'");
            params.emplace_back(pattern.value);
        } else {
            if (!column.filterable) {
                Refuse("invalid_filter", "This column cannot be filtered.");
            }
            // Filters on the expression, not the stored value. At now = 2000 an invitation stored
            // as 'pending' with expires_at 2000 counts as 'expired', so status=eq.pending leaves
            // it out.
            sql += " AND " + WithNow(column.sql, now) + " = ?";
            params.push_back(Bound(column, filter.value));
        }
    }
    if (query.order) {
        const ColumnDef& column = ColumnOf(*view, query.order->column);
        const char* direction = query.order->descending ? "DESC" : "ASC";
        // The tie-break follows the requested direction, so a descending sort also reverses rows
        // with equal values.
        sql += fmt::format(" ORDER BY {} {}, {} {}", WithNow(column.sql, now), direction, view->tieBreak, direction);
    } else {
        sql += fmt::format(" ORDER BY {}", view->tieBreak);
    }
    sql += " LIMIT ?";
    // Without a limit the answer still stops at kMaxLimit, 100 rows.
    params.emplace_back(static_cast<std::int64_t>(query.limit.value_or(HostedQuery::kMaxLimit)));

    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : db_.Query(sql, params)) {
        nlohmann::json item = nlohmann::json::object();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // Keys are the public column names, so the SQL expressions do not show in the answer.
            item[columns[i]->name] = CellOf(row, i, columns[i]->kind);
        }
        rows.push_back(std::move(item));
    }
    return Rows(200, rows);
}

// Does by hand over the settings what Read does in SQL: one optional key, a column choice and a
// limit.
HostedTables::Result HostedTables::RuntimeConfig(const HostedQuery& query)
{
    if (query.onConflict || query.order) {
        Refuse("invalid_query", "Runtime settings take filters on key, select and limit only.");
    }
    std::optional<std::string> key;
    for (const auto& filter : query.filters) {
        if (filter.column != "key" || filter.op != HostedQuery::Op::Eq) {
            Refuse("invalid_filter", "Runtime settings are filtered by key=eq. only.");
        }
        key = filter.value;
    }
    std::vector<std::string> columns = {"key", "value", "updated_at"};
    if (query.select) {
        for (const auto& name : *query.select) {
            if (std::find(columns.begin(), columns.end(), name) == columns.end()) {
                Refuse("unknown_column", "The query names a column this table does not have.");
            }
        }
        columns = *query.select;
    }
    nlohmann::json rows = nlohmann::json::array();
    const auto limit = static_cast<std::size_t>(query.limit.value_or(HostedQuery::kMaxLimit));
    for (const auto& [name, value] : settings_.runtime) {
        // A setting with a blank value is left out, as if it did not exist. Skipped entries do not
        // count towards the limit.
        if ((key && name != *key) || Text::IsBlank(value) || rows.size() >= limit) {
            continue;
        }
        nlohmann::json item = nlohmann::json::object();
        for (const auto& column : columns) {
            // All rows share the time the settings were loaded. Each branch makes a json value so
            // that the conditional has one type.
            item[column] = column == "key"     ? nlohmann::json(name)
                           : column == "value" ? nlohmann::json(value)
                                               : nlohmann::json(Text::FormatTime(settings_.runtimeLoadedAtMs));
        }
        rows.push_back(std::move(item));
    }
    return Rows(200, rows);
}

// The body is parsed before the table is looked at. Each branch then checks the query, the
// permitted fields and the owner before it writes, so a refusal there leaves the tables untouched.
HostedTables::Result HostedTables::Insert(const std::string& table, const HostedQuery& query,
                                          const HostedPrefer& prefer, const std::string& text,
                                          const std::string& userId)
{
    const RequestBody body = RequestBody::Parse(text);
    if (table == "matchmaking_tickets") {
        InsertQueryOnly(query, "user_id");
        body.AllowOnly({"user_id", "mode", "region", "status", "squad_id", "party_size"});
        if (body.RequireString("user_id") != userId) {
            Forbidden("A ticket is its owner's.");
        }
        const std::string mode = body.RequireString("mode");
        if (mode != "solo" && mode != "squad") {
            Refuse("invalid_mode", "Mode must be \"solo\" or \"squad\".");
        }
        // A missing or blank region becomes "me"; the length and character check runs on the
        // trimmed result.
        std::string region = Text::Trim(body.String("region").value_or(""));
        region = region.empty() ? "me" : region;
        if (!Text::IsPlainId(region, 1, 16)) {
            Refuse("invalid_region", "Region must be 1-16 letters, digits, '_' or '-'.");
        }
        if (body.String("status").value_or("searching") != "searching") {
            Refuse("invalid_status", "A new ticket is \"searching\".");
        }
        // An empty squad id means a ticket without a squad and skips the membership check.
        const std::string squadId = body.String("squad_id").value_or("");
        if (!squadId.empty() && squadId != squads_.SquadOf(userId)) {
            Forbidden("A squad ticket names the caller's own squad.");
        }
        const std::int64_t partySize = body.Int("party_size").value_or(1);
        // A missing size counts as 1. With squadMaxMembers at 4, sizes 0 and 5 are refused. The
        // check also precedes the cast to int below.
        if (partySize < 1 || partySize > settings_.squadMaxMembers) {
            Refuse("invalid_party_size", "The party size is 1 to the squad size.");
        }
        // A second ticket is a conflict unless the request asked to merge; then it takes the same
        // QueueTicket call as a first one.
        const bool queued = !db_.Query("SELECT 1 FROM matchmaking_queue WHERE user_id = ?", {userId}).empty();
        if (queued && !prefer.mergeDuplicates) {
            throw ApiError(409, "conflict", "The caller has a ticket already.");
        }
        rooms_.QueueTicket(userId, mode, region, squadId, static_cast<int>(partySize));
        // Answers the values after defaults and trimming, so the region may differ from the one
        // sent.
        return Inserted(prefer, {{"user_id", userId},
                                 {"mode", mode},
                                 {"region", region},
                                 {"status", "searching"},
                                 {"squad_id", squadId},
                                 {"party_size", partySize}});
    }
    if (table == "player_directory") {
        InsertQueryOnly(query, "user_id");
        body.AllowOnly({"user_id", "display_name", "character_id"});
        if (body.RequireString("user_id") != userId) {
            Forbidden("A directory row is its owner's.");
        }
        if (!prefer.mergeDuplicates) {
            // Every account has its row: a plain insert always meets it.
            throw ApiError(409, "conflict", "The caller's directory row exists; upsert it.");
        }
        accounts_.StoreAppearance(userId, body);
        // Reads the row back so the answer shows what is stored, including fields the request left
        // out.
        const auto row = db_.Query("SELECT id, display_name, character_id FROM users WHERE id = ?", {userId});
        return Inserted(prefer, {{"user_id", row.front().Text(0)},
                                 {"display_name", row.front().Text(1)},
                                 {"character_id", row.front().Text(2)}});
    }
    if (table == "squads") {
        InsertQueryOnly(query, nullptr);
        body.AllowOnly({"leader_user_id"});
        if (body.RequireString("leader_user_id") != userId) {
            Forbidden("A new squad is led by its creator.");
        }
        // Comes before the insert because the new squad has no members either until its leader
        // posts to squad_members.
        squads_.DropMemberlessSquads(userId);
        const std::string squadId = Crypto::NewId();
        db_.Execute("INSERT INTO squads (id, leader_id, created_at) VALUES (?, ?, ?)", {squadId, userId, clock_.NowMs()});
        return Inserted(prefer, {{"id", squadId}, {"leader_user_id", userId}});
    }
    if (table == "squad_members") {
        InsertQueryOnly(query, nullptr);
        body.AllowOnly({"squad_id", "user_id", "is_ready"});
        const std::string squadId = body.RequireString("squad_id");
        if (body.RequireString("user_id") != userId) {
            Forbidden("A membership is its member's.");
        }
        const bool ready = body.Bool("is_ready").value_or(false);
        // Fetches the leader and the member count together; these decide whether the caller is
        // founding the squad or needs an invitation.
        const auto squad = db_.Query("SELECT leader_id, (SELECT COUNT(*) FROM squad_members m WHERE m.squad_id = s.id) "
                                     "FROM squads s WHERE s.id = ?",
                                     {squadId});
        if (squad.empty()) {
            throw ApiError(404, "squad_not_found", "No such squad.");
        }
        if (squads_.SquadOf(userId) == squadId) {
            throw ApiError(409, "already_member", "The caller is in this squad already.");
        }
        // The leader may enter an empty squad without an invitation. With a count of 2, even the
        // leader needs one.
        const bool foundsIt = squad.front().Text(0) == userId && squad.front().Int(1) == 0;
        if (!foundsIt) {
            // Takes the oldest accepted invitation not yet spent. Marking it used keeps it from
            // matching here again, so rejoining later needs another.
            const auto invite = db_.Query("SELECT id FROM squad_invites WHERE squad_id = ? AND invitee_id = ? AND "
                                          "status = 'accepted' AND used = 0 ORDER BY created_at LIMIT 1",
                                          {squadId, userId});
            if (invite.empty()) {
                Forbidden("Joining a squad takes an accepted invitation.");
            }
            db_.Execute("UPDATE squad_invites SET used = 1 WHERE id = ?", {invite.front().Text(0)});
        }
        squads_.Join(squadId, userId, ready);
        return Inserted(prefer, {{"squad_id", squadId}, {"user_id", userId}, {"is_ready", ready}});
    }
    if (table == "squad_invites") {
        InsertQueryOnly(query, nullptr);
        body.AllowOnly({"squad_id", "inviter_user_id", "invitee_user_id", "status"});
        if (body.RequireString("inviter_user_id") != userId) {
            Forbidden("An invitation is sent by its inviter.");
        }
        const std::string squadId = body.RequireString("squad_id");
        const std::string invitee = body.RequireString("invitee_user_id");
        if (body.String("status").value_or("pending") != "pending") {
            Refuse("invalid_status", "A new invitation is \"pending\".");
        }
        // InviteFriend is given only the two players, so the squad named in the body counts
        // through this check alone.
        if (squads_.SquadOf(userId) != squadId) {
            Forbidden("Invitations go out for the caller's own squad.");
        }
        const nlohmann::json reply = squads_.InviteFriend(userId, invitee);
        return Inserted(prefer, reply.at("invite"));
    }
    throw ApiError(405, "method_not_allowed", "This table takes no inserts.");
}

// ChangeFilters runs first in each branch, which makes the later Find calls non-null. A successful
// change answers 204 with no body.
HostedTables::Result HostedTables::Patch(const std::string& table, const HostedQuery& query, const std::string& text,
                                         const std::string& userId)
{
    const RequestBody body = RequestBody::Parse(text);
    if (table == "squad_members") {
        ChangeFilters(query, {"squad_id", "user_id"});
        if (query.Find("user_id")->value != userId) {
            Forbidden("Only the member sets its ready flag.");
        }
        body.AllowOnly({"is_ready"});
        const bool ready = body.RequireBool("is_ready");
        const auto changed = db_.Execute("UPDATE squad_members SET is_ready = ? WHERE squad_id = ? AND user_id = ?",
                                         {static_cast<std::int64_t>(ready ? 1 : 0), query.Find("squad_id")->value, userId});
        // No row matched both the squad and the caller, so there was no membership to change.
        if (changed == 0) {
            throw ApiError(404, "not_found", "The caller is not in this squad.");
        }
        return Result{204, ""};
    }
    if (table == "squad_invites") {
        ChangeFilters(query, {"id"});
        body.AllowOnly({"status"});
        const std::string status = body.RequireString("status");
        if (status != "accepted" && status != "declined") {
            Refuse("invalid_status", "An invitation is \"accepted\" or \"declined\".");
        }
        const auto invite = db_.Query("SELECT invitee_id, status, expires_at FROM squad_invites WHERE id = ?",
                                      {query.Find("id")->value});
        if (invite.empty()) {
            throw ApiError(404, "not_found", "No such invitation.");
        }
        if (invite.front().Text(0) != userId) {
            Forbidden("Only the invitee answers an invitation.");
        }
        // An invitation is answered once; after that it can be neither accepted again nor
        // declined.
        if (invite.front().Text(1) != "pending") {
            throw ApiError(409, "invite_not_pending", "The invitation has been answered.");
        }
        // Needed besides the status check, because the read view computes 'expired' while the
        // stored status may still be 'pending'. The "<=" matches the view, so both agree at the
        // exact millisecond.
        if (invite.front().Int(2) <= clock_.NowMs()) {
            throw ApiError(409, "invite_expired", "The invitation has expired.");
        }
        // Accepting only records the answer. The player joins through a later insert into
        // squad_members, which looks for this status.
        db_.Execute("UPDATE squad_invites SET status = ? WHERE id = ?", {status, query.Find("id")->value});
        return Result{204, ""};
    }
    throw ApiError(405, "method_not_allowed", "This table takes no changes.");
}

HostedTables::Result HostedTables::Delete(const std::string& table, const HostedQuery& query,
                                          const std::string& userId)
{
    if (table == "matchmaking_tickets") {
        ChangeFilters(query, {"user_id"});
        if (query.Find("user_id")->value != userId) {
            Forbidden("A ticket is its owner's.");
        }
        // Cancels by player, which is why the filter must name the caller.
        rooms_.MatchmakingCancel(userId);
        return Result{204, ""};
    }
    if (table == "squad_members") {
        ChangeFilters(query, {"squad_id", "user_id"});
        if (query.Find("user_id")->value != userId) {
            Forbidden("Only the member leaves.");
        }
        // RemoveMember takes only the player, so without this check a request naming a former
        // squad would take the caller out of the current one.
        if (squads_.SquadOf(userId) != query.Find("squad_id")->value) {
            throw ApiError(404, "not_found", "The caller is not in this squad.");
        }
        squads_.RemoveMember(userId);
        return Result{204, ""};
    }
    throw ApiError(405, "method_not_allowed", "This table takes no deletes.");
}

} // namespace Zor::Backend::Service
