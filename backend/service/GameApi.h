#pragma once

#include "backend/service/AccountService.h"
#include "backend/service/CosmeticsService.h"
#include "backend/service/FriendService.h"
#include "backend/service/PresenceService.h"
#include "backend/service/ProfileService.h"
#include "backend/service/RoomService.h"
#include "backend/service/SquadService.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zor::Backend::Service {

class Clock;
class Database;
class RequestBody;
struct ServiceSettings;

// One request as the transport hands it over: the path below the base address "/api/v1".
struct ApiRequest {
    std::string method;
    std::string path;
    // The text after "Bearer " in "Authorization"; empty when absent.
    std::string bearerToken;
    std::string body;
};

// One reply: an HTTP status and one JSON object that always carries `ok`, `error` and `message`.
struct ApiReply {
    int status = 200;
    nlohmann::json body;
};

// The game API: routes each request to its service after checking the bearer token (every route but guest
// sign-in) and the body. Refusals become 4xx replies with `ok` false; nothing is half-written.
class GameApi {
public:
    GameApi(Database& db, const Clock& clock, const ServiceSettings& settings);

    // Handles one request; never throws.
    ApiReply Handle(const ApiRequest& request);

    CosmeticsService& Cosmetics() { return cosmetics_; }
    AccountService& Accounts() { return accounts_; }
    RoomService& Rooms() { return rooms_; }
    SquadService& Squads() { return squads_; }
    // The clock every service reads.
    const Clock& Time() const { return clock_; }
    // Deletes the account and everything it owns in one transaction (DELETE "/account" and the hosted
    // "delete-account" function).
    nlohmann::json DeleteAccount(const std::string& userId);
    // For the match relay; never throw (a failure reads as none and goes to the error log). The user a bearer
    // token acts for, and a live room with its members.
    std::optional<std::string> AuthenticateToken(std::string_view token);
    std::optional<RoomService::LiveRoom> FindLiveRoom(const std::string& roomId);
    // Receives one line for every request that failed inside the server (storage or internal errors).
    void SetErrorLog(std::function<void(const std::string&)> sink) { errorLog_ = std::move(sink); }

    // The base address every path is served under.
    static constexpr const char* kBasePath = "/api/v1";

private:
    struct Call {
        const std::string& userId;
        const RequestBody& body;
        const std::vector<std::string>& params;
    };
    struct Route {
        std::string method;
        // Path segments; "*" matches one segment, "**" (last) the rest of the path.
        std::vector<std::string> segments;
        bool needsToken;
        std::function<nlohmann::json(const Call&)> handler;
    };
    void AddRoutes();
    template <class F>
    auto Guarded(std::string_view what, F&& f) -> decltype(f());
    void Add(std::string method, std::string_view pattern, bool needsToken,
             std::function<nlohmann::json(const Call&)> handler);
    nlohmann::json RuntimeSetting(const std::string& key);
    static bool Match(const Route& route, const std::vector<std::string>& segments, std::vector<std::string>& params);

    Database& db_;
    const Clock& clock_;
    const ServiceSettings& settings_;
    AccountService accounts_;
    PresenceService presence_;
    RoomService rooms_;
    ProfileService profiles_;
    CosmeticsService cosmetics_;
    FriendService friends_;
    SquadService squads_;
    std::vector<Route> routes_;
    std::function<void(const std::string&)> errorLog_;
};

} // namespace Zor::Backend::Service
