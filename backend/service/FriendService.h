#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Zor::Backend::Service {

class Clock;
class Database;
class PresenceService;
class RequestBody;

// Friendships and friend requests. A request can be answered only by the player it is addressed to; a request
// to a player who has already asked the sender makes the two friends at once.
class FriendService {
public:
    FriendService(Database& db, const Clock& clock, const PresenceService& presence);

    // GET "/friends": `friends`, ordered by username.
    nlohmann::json Friends(const std::string& userId);
    // GET "/friends/requests": `requests` addressed to the caller, oldest first.
    nlohmann::json Requests(const std::string& userId);
    // POST "/friends/request": asks the player with the body's `username` (ignoring case).
    nlohmann::json Request(const std::string& userId, const RequestBody& body);
    // POST "/friends/requests/" + id + "/accept" or "/decline".
    nlohmann::json Respond(const std::string& userId, const std::string& requestId, bool accept);

    // True when the two players are friends.
    bool AreFriends(const std::string& userId, const std::string& otherId);

private:
    void MakeFriends(const std::string& a, const std::string& b);

    Database& db_;
    const Clock& clock_;
    const PresenceService& presence_;
};

} // namespace Zor::Backend::Service
