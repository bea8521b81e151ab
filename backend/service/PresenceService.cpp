/*
 * Stores each player's last reported state with its time and works out at read time whether that
 * still counts as online. Nothing is written when a report grows old: Describe compares its time
 * with the clock on each call.
 */
#include "backend/service/PresenceService.h"

#include "backend/service/ApiError.h"
#include "backend/service/Clock.h"
#include "backend/service/Database.h"
#include "backend/service/RequestBody.h"
#include "backend/service/ServiceSettings.h"
#include "backend/service/Text.h"

#include <nlohmann/json.hpp>

namespace Zor::Backend::Service {

PresenceService::PresenceService(Database& db, const Clock& clock, const ServiceSettings& settings)
    : db_(db), clock_(clock), settings_(settings)
{
}

nlohmann::json PresenceService::Report(const std::string& userId, const RequestBody& body)
{
    const std::string state = Text::Trim(body.RequireString("state"));
    if (state != "lobby" && state != "match" && state != "offline") {
        throw ApiError(400, "invalid_state", "State must be \"lobby\", \"match\" or \"offline\".");
    }
    // One row per user: a repeated report overwrites the state and renews the time, which keeps a
    // player online.
    db_.Execute("INSERT INTO presence (user_id, state, updated_at) VALUES (?, ?, ?) "
                "ON CONFLICT (user_id) DO UPDATE SET state = excluded.state, updated_at = excluded.updated_at",
                {userId, state, clock_.NowMs()});
    return {{"state", state}};
}

void PresenceService::Describe(nlohmann::json& record, const DbRow& row, std::size_t stateColumn,
                               bool withLastSeen) const
{
    const bool reported = !row.IsNull(stateColumn);
    const std::string state = row.Text(stateColumn);
    // The report time must be the column right after the state.
    const std::int64_t at = row.Int(stateColumn + 1);
    // The limit is inclusive: a report exactly presenceTimeoutMs old is still online.
    const bool online = reported && state != "offline" && clock_.NowMs() - at <= settings_.presenceTimeoutMs;
    record["state"] = online ? state : std::string("offline");
    record["online"] = online;
    // An "offline" report still has a last_seen; only a player who never reported gets an empty
    // one.
    if (withLastSeen) {
        record["last_seen"] = reported ? Text::FormatTime(at) : std::string();
    }
}

} // namespace Zor::Backend::Service
