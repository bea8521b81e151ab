#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Zor::Backend::Service {

class AccountService;
class Clock;
class Database;
class RequestBody;
class RoomService;

// The player's profile: shown name and soldier (kept on the account) and the progress totals.
class ProfileService {
public:
    ProfileService(Database& db, const Clock& clock, AccountService& accounts, RoomService& rooms);

    // GET "/profile": `profile`, absent until the profile was created (by an appearance or a first result).
    nlohmann::json Get(const std::string& userId);
    // POST "/profile/appearance": stores `display_name` and `character_id`, creating the profile.
    nlohmann::json SetAppearance(const std::string& userId, const RequestBody& body);
    // POST "/profile/result": records one result per `result_key`; `duplicate` true (and no change) on a repeat.
    // Kills are 0-1000 (absent: 0) and placement 1-1000; a loss must send its placement, a win without one is
    // 1st. Anything else is refused with 400 "invalid_result".
    nlohmann::json RecordResult(const std::string& userId, const RequestBody& body);

private:
    void EnsureProfile(const std::string& userId);
    nlohmann::json Reply(const std::string& userId, bool duplicate, std::int64_t xpDelta, std::int64_t rankDelta);

    Database& db_;
    const Clock& clock_;
    AccountService& accounts_;
    RoomService& rooms_;
};

} // namespace Zor::Backend::Service
