#pragma once

#include "backend/service/HostedAuth.h"
#include "backend/service/HostedTables.h"

#include <functional>
#include <string>
#include <string_view>

namespace Zor::Backend::Service {

class GameApi;

// One hosted-mode request as the transport hands it over.
struct HostedRequest {
    std::string method;
    // "/auth/v1/...", "/rest/v1/...", "/functions/v1/...".
    std::string path;
    // The query without '?', as sent (still escaped).
    std::string query;
    // The "apikey" header.
    std::string apiKey;
    // The text after "Bearer " in "Authorization"; empty when absent.
    std::string bearerToken;
    // The "Prefer" header.
    std::string prefer;
    std::string body;
};

// One hosted-mode reply: a status, a JSON body (empty for 204) and, for a redirect, its Location.
struct HostedReply {
    int status = 200;
    std::string body;
    std::string location;
};

// The hosted mode of the service: the routes of the hosted-backend clients over the game's own store.
//   auth:      POST /auth/v1/signup, POST /auth/v1/token?grant_type=password|refresh_token|pkce,
//              POST /auth/v1/logout, GET /auth/v1/user, GET /auth/v1/authorize (302)
//   functions: POST /functions/v1/matchmake, POST /functions/v1/delete-account
//   tables:    GET, POST, PATCH, DELETE /rest/v1/<table> (HostedTables)
// Every request but the browser's authorize carries "apikey" with the publishable key (it names the project and
// grants nothing); tables, functions, user and logout need a valid bearer token. Errors are JSON {code, message}
// that never repeat a request value; each change runs in one transaction, so a refused one writes nothing (reads run
// outside the writer, on the store's reader connections).
class HostedApi {
public:
    HostedApi(GameApi& game, Database& db, const Clock& clock, const ServiceSettings& settings);

    // True for the paths this mode serves.
    static bool Serves(std::string_view path);
    // Handles one request; never throws.
    HostedReply Handle(const HostedRequest& request);

    HostedAuth& Auth() { return auth_; }
    // Receives one line for every request that failed inside the server (storage or internal errors).
    void SetErrorLog(std::function<void(const std::string&)> sink) { errorLog_ = std::move(sink); }

    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;

private:
    HostedReply Route(const HostedRequest& request);
    std::string RequireUser(const HostedRequest& request);

    GameApi& game_;
    Database& db_;
    const Clock& clock_;
    const ServiceSettings& settings_;
    HostedAuth auth_;
    HostedTables tables_;
    std::function<void(const std::string&)> errorLog_;
};

} // namespace Zor::Backend::Service
