#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Zor::Backend::Service {

class Clock;
class Database;
class RequestBody;
struct DbRow;
struct ServiceSettings;

// Where players are ("lobby", "match", "offline") and whether they count as online.
class PresenceService {
public:
    PresenceService(Database& db, const Clock& clock, const ServiceSettings& settings);

    // POST "/presence": records the body's `state`.
    nlohmann::json Report(const std::string& userId, const RequestBody& body);
    // Adds `state`, `online` and (when `withLastSeen`) `last_seen` to a player record, from two columns of the
    // row: the stored state and its report time (both NULL for a player who never reported).
    // A player whose last report is older than the presence timeout, or "offline", shows as "offline".
    void Describe(nlohmann::json& record, const DbRow& row, std::size_t stateColumn, bool withLastSeen) const;

private:
    Database& db_;
    const Clock& clock_;
    const ServiceSettings& settings_;
};

} // namespace Zor::Backend::Service
