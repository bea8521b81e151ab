/*
 * Answers the hosted-style requests under the auth, rest and functions prefixes by handing them to
 * the sign-in code, the table code or the game's own services. Handle is the entry point: it
 * limits the body size, calls Route and turns exceptions into JSON replies with a code and a
 * message. Route checks the project key, then picks the target by prefix, and RequireUser resolves
 * the bearer token wherever a signed-in user is needed. Code below Handle can therefore refuse a
 * request by throwing ApiError at any depth.
 */
#include "backend/service/HostedApi.h"

#include "backend/service/AccountService.h"
#include "backend/service/ApiError.h"
#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/GameApi.h"
#include "backend/service/RequestBody.h"
#include "backend/service/RoomService.h"
#include "backend/service/ServiceSettings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Zor::Backend::Service {

namespace {

// The final slash is part of each prefix: "/auth/v1" alone is not served, and cutting the prefix
// off "/auth/v1/signup" leaves exactly "signup".
constexpr std::string_view kAuth = "/auth/v1/";
constexpr std::string_view kRest = "/rest/v1/";
constexpr std::string_view kFunctions = "/functions/v1/";

// Bytes that are not UTF-8 are replaced instead of making the dump throw. Handle builds its error
// replies inside catch blocks, where a further exception would escape it.
std::string Dump(const nlohmann::json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

HostedReply Json(int status, const nlohmann::json& body) { return HostedReply{status, Dump(body), ""}; }

HostedReply Failure(int status, const std::string& code, const std::string& message)
{
    return Json(status, {{"code", code}, {"message", message}});
}

[[noreturn]] void WrongMethod() { throw ApiError(405, "method_not_allowed", "This path does not take this method."); }

// A function's body: nothing, or an empty JSON object.
void EmptyBody(const std::string& text) { RequestBody::Parse(text).AllowOnly({}); }

} // namespace

// Sign-in and tables receive the game's own account, room and squad services, so hosted requests
// and the game API act on the same players.
HostedApi::HostedApi(GameApi& game, Database& db, const Clock& clock, const ServiceSettings& settings)
    : game_(game),
      db_(db),
      clock_(clock),
      settings_(settings),
      auth_(db, clock, settings, game.Accounts()),
      tables_(db, clock, settings, game.Accounts(), game.Rooms(), game.Squads())
{
}

bool HostedApi::Serves(std::string_view path)
{
    return path.starts_with(kAuth) || path.starts_with(kRest) || path.starts_with(kFunctions);
}

// Handlers are tried in order, so the one for std::exception stands last; placed earlier it would
// also take the more specific types derived from it.
HostedReply HostedApi::Handle(const HostedRequest& request)
{
    try {
        if (request.body.size() > kMaxBodyBytes) {
            return Failure(413, "payload_too_large", "The request body is larger than 64 KiB.");
        }
        return Route(request);
    } catch (const ApiError& refused) {
        return Failure(refused.status, refused.code, refused.what());
    } catch (const DatabaseError& failure) {
        // A broken constraint, such as a duplicate in a unique column, is a conflict with the data
        // and gets 409. It is not logged as a storage failure.
        if (failure.constraint) {
            return Failure(409, "conflict", "The change conflicts with stored data.");
        }
        // The log function is optional. The failure text goes only there, while the client gets a
        // fixed message without storage details.
        if (errorLog_) {
            errorLog_(fmt::format("storage error on {} {}: {}", request.method, request.path, failure.what()));
        }
        return Failure(503, "storage_unavailable", "The server could not store the request; try again.");
    } catch (const std::exception& failure) {
        if (errorLog_) {
            errorLog_(fmt::format("internal error on {} {}: {}", request.method, request.path, failure.what()));
        }
        return Failure(500, "internal_error", "The server failed to handle the request.");
    }
}

// Returns the id of the signed-in user. A missing token and an unknown one give the same 401, and
// an empty token is not looked up at all.
std::string HostedApi::RequireUser(const HostedRequest& request)
{
    const auto user =
        request.bearerToken.empty() ? std::nullopt : game_.Accounts().Authenticate(request.bearerToken);
    if (!user) {
        throw ApiError(401, "unauthorized", "Sign-in required.");
    }
    return *user;
}

// Expects a path that Serves accepts: whatever is neither auth nor functions is treated as a table
// path without testing its prefix again.
HostedReply HostedApi::Route(const HostedRequest& request)
{
    const std::string& path = request.path;
    if (path == "/auth/v1/authorize") {
        // Opened by the system browser, which knows no key.
        if (request.method != "GET") {
            WrongMethod();
        }
        // The third field carries the address the browser is redirected to.
        return HostedReply{302, "", auth_.Authorize(HostedQuery::Pairs(request.query))};
    }
    // The comparison takes the same time wherever the keys differ, so timing does not tell how
    // much of a key was right. It stands before all remaining routes, so without the key even an
    // unknown path gets 401.
    if (!Crypto::ConstantTimeEquals(request.apiKey, settings_.hosted.publishableKey)) {
        return Failure(401, "invalid_api_key", "The apikey header does not name this project.");
    }
    if (path.starts_with(kAuth)) {
        const std::string route = path.substr(kAuth.size());
        if (route == "signup") {
            if (request.method != "POST") {
                WrongMethod();
            }
            return Json(200, auth_.SignUp(RequestBody::Parse(request.body)));
        }
        if (route == "token") {
            if (request.method != "POST") {
                WrongMethod();
            }
            const auto pairs = HostedQuery::Pairs(request.query);
            // Exactly one pair is allowed: "grant_type=password" passes this check and
            // "grant_type=password&x=1" does not. The size is tested first because front() must
            // not be called on an empty list.
            if (pairs.size() != 1 || pairs.front().first != "grant_type") {
                throw ApiError(400, "invalid_query", "A token request takes grant_type only.");
            }
            return Json(200, auth_.Token(pairs.front().second, RequestBody::Parse(request.body)));
        }
        if (route == "logout") {
            if (request.method != "POST") {
                WrongMethod();
            }
            // Called for its check alone: a token that belongs to nobody gets 401 and not a
            // successful logout.
            RequireUser(request);
            auth_.Logout(request.bearerToken);
            return HostedReply{204, "", ""};
        }
        if (route == "user") {
            if (request.method != "GET") {
                WrongMethod();
            }
            return Json(200, auth_.User(RequireUser(request)));
        }
        throw ApiError(404, "not_found", "Unknown path.");
    }
    if (path.starts_with(kFunctions)) {
        const std::string name = path.substr(kFunctions.size());
        // The name is checked before the method, so an unknown function is 404 with any method,
        // while a GET on a known one is 405.
        if (name != "matchmake" && name != "delete-account") {
            throw ApiError(404, "not_found", "Unknown function.");
        }
        if (request.method != "POST") {
            WrongMethod();
        }
        const std::string userId = RequireUser(request);
        // Must stay ahead of both functions: a delete-account request with unexpected fields is
        // refused before anything is deleted.
        EmptyBody(request.body);
        if (name == "delete-account") {
            game_.DeleteAccount(userId);
            return Json(200, {{"message", "Account deleted."}});
        }
        const nlohmann::json reply = game_.Rooms().MatchmakeTicket(userId);
        // A match is reported only when the room object is there too; otherwise the reply below
        // says "waiting", with 0 players if no number is given.
        if (reply.value("status", "") == "matched" && reply.contains("room") && reply["room"].is_object()) {
            const auto& room = reply["room"];
            // Passes on a selection of the room's fields. Members appear only as a count: a list
            // of two gives 2, a missing list 0.
            return Json(200, {{"status", "matched"},
                              {"member_count", room.value("members", nlohmann::json::array()).size()},
                              {"match",
                               {{"id", room.value("id", "")},
                                {"mode", room.value("mode", "")},
                                {"region", room.value("region", "")},
                                {"status", room.value("status", "")},
                                {"max_players", room.value("max_players", 0)}}}});
        }
        return Json(200, {{"status", "waiting"}, {"players", reply.value("players", 0)}});
    }
    // Tables.
    const std::string table = path.substr(kRest.size());
    // Comes before the query and the Prefer header are parsed, so a request without a valid token
    // gets 401 even if those are malformed.
    const std::string userId = RequireUser(request);
    const HostedQuery query = HostedQuery::Parse(request.query);
    const HostedPrefer prefer = HostedPrefer::Parse(request.prefer);
    HostedTables::Result result;
    const auto handle = [&] { result = tables_.Handle(request.method, table, query, prefer, request.body, userId); };
    // A read writes nothing: it runs on the store's reader connections, beside the writer, instead of waiting
    // for the one writer connection that every transaction takes.
    if (request.method == "GET") {
        handle();
    } else {
        // Any method other than GET takes this way, including ones the tables do not know; telling
        // them apart is left to the table code.
        db_.Transaction(handle);
    }
    return HostedReply{result.status, result.body, ""};
}

} // namespace Zor::Backend::Service
