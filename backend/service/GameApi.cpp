/*
 * Turns a method, path, token and body into a JSON reply by way of a route table that the
 * constructor fills. Handle matches the path, checks the token, parses the body and calls the
 * route's handler, which passes the call to a service or to a method here. Code on that path
 * refuses a request by throwing ApiError; Handle turns this and other exceptions into error
 * replies. The relay's two lookups bypass the table and go through Guarded, where a failure reads
 * as an empty result.
 */
#include "backend/service/GameApi.h"

#include "backend/service/ApiError.h"
#include "backend/service/Database.h"
#include "backend/service/RequestBody.h"
#include "backend/service/ServiceSettings.h"
#include "backend/service/Text.h"

#include <fmt/format.h>

namespace Zor::Backend::Service {

namespace {

// Cuts a path at its slashes and drops empty pieces, so "/friends", "friends/" and "//friends" all
// give {"friends"}. Route patterns and request paths both pass through here, so extra slashes make
// no difference to a match.
std::vector<std::string> Split(std::string_view path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    // std::min turns npos into the path's length, and stepping past that end stops the loop. For
    // "/me": start 0 finds end 0 and adds nothing, start 1 finds end 3 and adds "me", start 4
    // exceeds the size 3.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            segments.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return segments;
}

nlohmann::json Failure(const std::string& code, const std::string& message)
{
    return {{"ok", false}, {"error", code}, {"message", message}};
}

// "accept" or "decline" as the last segment of an answer path.
bool IsAccept(const std::string& action)
{
    if (action == "accept") {
        return true;
    }
    if (action == "decline") {
        return false;
    }
    // The last "*" of an answer route matches any word, so a wrong one is refused here with the
    // same reply as an unknown path.
    throw ApiError(404, "not_found", "Unknown path.");
}

} // namespace

// Members are built in the order the header declares them, not the order written here. Since
// rooms_ takes presence_, profiles_ takes accounts_ and rooms_, and squads_ takes presence_ and
// friends_, each has to be declared after those it uses. The database, clock and settings are held
// by reference and must outlive this object.
GameApi::GameApi(Database& db, const Clock& clock, const ServiceSettings& settings)
    : db_(db),
      clock_(clock),
      settings_(settings),
      accounts_(db, clock, settings),
      presence_(db, clock, settings),
      rooms_(db, clock, settings, presence_),
      profiles_(db, clock, accounts_, rooms_),
      cosmetics_(db, clock),
      friends_(db, clock, presence_),
      squads_(db, clock, settings, presence_, friends_)
{
    AddRoutes();
}

// The pattern is split once here, so a request only has to split its own path. The handlers given
// by AddRoutes capture `this`, which ties the table to this object's address.
void GameApi::Add(std::string method, std::string_view pattern, bool needsToken,
                  std::function<nlohmann::json(const Call&)> handler)
{
    routes_.push_back(Route{std::move(method), Split(pattern), needsToken, std::move(handler)});
}

// Handle takes the first route that fits both path and method, so a new pattern that overlaps
// another depends on its place in this list. A handler may read as many params as its pattern has
// wildcards; at() throws beyond that, which would end as a 500.
void GameApi::AddRoutes()
{
    Add("POST", "/auth/guest", false, [this](const Call& c) { return accounts_.SignInGuest(c.body); });
    Add("GET", "/me", true, [this](const Call& c) { return accounts_.Me(c.userId); });
    Add("POST", "/me/profile", true, [this](const Call& c) { return accounts_.PublishProfile(c.userId, c.body); });
    Add("DELETE", "/account", true, [this](const Call& c) { return DeleteAccount(c.userId); });

    Add("POST", "/presence", true, [this](const Call& c) { return presence_.Report(c.userId, c.body); });
    // With "**" the key may itself contain slashes: "/runtime/config/a/b" asks for the setting
    // "a/b".
    Add("GET", "/runtime/config/**", true, [this](const Call& c) { return RuntimeSetting(c.params.at(0)); });

    Add("POST", "/rooms", true, [this](const Call& c) { return rooms_.Create(c.userId, c.body); });
    Add("POST", "/rooms/join", true, [this](const Call& c) { return rooms_.Join(c.userId, c.body); });
    Add("POST", "/rooms/leave", true, [this](const Call& c) { return rooms_.Leave(c.userId); });
    Add("GET", "/rooms/current", true, [this](const Call& c) { return rooms_.Current(c.userId); });
    Add("POST", "/matchmaking/join", true, [this](const Call& c) { return rooms_.MatchmakingJoin(c.userId, c.body); });
    Add("POST", "/matchmaking/cancel", true, [this](const Call& c) { return rooms_.MatchmakingCancel(c.userId); });

    Add("GET", "/profile", true, [this](const Call& c) { return profiles_.Get(c.userId); });
    Add("POST", "/profile/appearance", true,
        [this](const Call& c) { return profiles_.SetAppearance(c.userId, c.body); });
    Add("POST", "/profile/result", true, [this](const Call& c) { return profiles_.RecordResult(c.userId, c.body); });

    Add("GET", "/cosmetics/owned", true, [this](const Call& c) { return cosmetics_.Owned(c.userId); });
    Add("GET", "/cosmetics/equipped", true, [this](const Call& c) { return cosmetics_.Equipped(c.userId); });
    Add("POST", "/cosmetics/equipped", true,
        [this](const Call& c) { return cosmetics_.SaveEquipped(c.userId, c.body); });

    Add("GET", "/friends", true, [this](const Call& c) { return friends_.Friends(c.userId); });
    Add("GET", "/friends/requests", true, [this](const Call& c) { return friends_.Requests(c.userId); });
    Add("POST", "/friends/request", true, [this](const Call& c) { return friends_.Request(c.userId, c.body); });
    // "/friends/requests/7/accept" gives the params "7" and "accept". IsAccept is evaluated before
    // Respond is entered, so a wrong word never reaches the service.
    Add("POST", "/friends/requests/*/*", true, [this](const Call& c) {
        return friends_.Respond(c.userId, c.params.at(0), IsAccept(c.params.at(1)));
    });

    Add("POST", "/squads", true, [this](const Call& c) { return squads_.Create(c.userId); });
    Add("GET", "/squads/current", true, [this](const Call& c) { return squads_.Current(c.userId); });
    Add("POST", "/squads/invite", true, [this](const Call& c) { return squads_.Invite(c.userId, c.body); });
    Add("GET", "/squads/invites", true, [this](const Call& c) { return squads_.Invites(c.userId); });
    Add("POST", "/squads/invites/*/*", true, [this](const Call& c) {
        return squads_.Respond(c.userId, c.params.at(0), IsAccept(c.params.at(1)));
    });
    Add("POST", "/squads/ready", true, [this](const Call& c) { return squads_.SetReady(c.userId, c.body); });
    Add("POST", "/squads/leave", true, [this](const Call& c) { return squads_.Leave(c.userId); });
}

bool GameApi::Match(const Route& route, const std::vector<std::string>& segments, std::vector<std::string>& params)
{
    params.clear();
    for (std::size_t i = 0; i < route.segments.size(); ++i) {
        const std::string& want = route.segments[i];
        // Needs at least one segment to take, so "/runtime/config" alone does not match. It
        // returns at once, which is why "**" has to be the last segment of a pattern.
        if (want == "**") {
            if (i >= segments.size()) {
                return false;
            }
            std::string rest = segments[i];
            for (std::size_t j = i + 1; j < segments.size(); ++j) {
                // Split has dropped empty segments, so "a//b" comes back as "a/b".
                rest += "/" + segments[j];
            }
            params.push_back(std::move(rest));
            return true;
        }
        if (i >= segments.size()) {
            return false;
        }
        if (want == "*") {
            params.push_back(segments[i]);
        } else if (want != segments[i]) {
            return false;
        }
    }
    // A path longer than the pattern gets through the loop unnoticed; this refuses "/me/x" for the
    // pattern "/me".
    return route.segments.size() == segments.size();
}

nlohmann::json GameApi::RuntimeSetting(const std::string& key)
{
    const auto found = settings_.runtime.find(key);
    // A setting that is present but blank is answered like a missing one, so clients never receive
    // an empty value. The key in the message comes from the request and is therefore cut in
    // length.
    if (found == settings_.runtime.end() || Text::IsBlank(found->second)) {
        throw ApiError(404, "setting_not_found",
                       fmt::format("Runtime setting not found: {}", Text::CutUtf16(key, 128)));
    }
    // The time is that of loading the settings and so the same for every key.
    return {{"key", found->first},
            {"value", found->second},
            {"updated_at", Text::FormatTime(settings_.runtimeLoadedAtMs)}};
}

nlohmann::json GameApi::DeleteAccount(const std::string& userId)
{
    // One transaction spans all three services, so a failure in any of them leaves neither a
    // half-deleted account nor memberships of a deleted one.
    db_.Transaction([&] {
        squads_.ForgetUser(userId);
        rooms_.ForgetUser(userId);
        accounts_.DeleteUser(userId);
    });
    // The account's bytes leave the log too; a checkpoint that cannot finish now (a reader busy) is retried by
    // the next one and does not undo the deletion.
    try {
        db_.FlushDeletions();
    } catch (const std::exception& failure) {
        if (errorLog_) {
            errorLog_(fmt::format("checkpoint after account deletion failed: {}", failure.what()));
        }
    }
    return {{"message", "Account deleted"}};
}

// Runs f and turns an exception into a log line and std::nullopt, so f has to return a
// std::optional. The caller cannot tell a failure from a plain "none"; only the log shows the
// difference.
template <class F>
auto GameApi::Guarded(std::string_view what, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const std::exception& failure) {
        if (errorLog_) {
            errorLog_(fmt::format("relay {} failed: {}", what, failure.what()));
        }
        return std::nullopt;
    }
}

std::optional<std::string> GameApi::AuthenticateToken(std::string_view token)
{
    if (token.empty()) {
        return std::nullopt;
    }
    return Guarded("sign-in check", [&] { return accounts_.Authenticate(token); });
}

std::optional<RoomService::LiveRoom> GameApi::FindLiveRoom(const std::string& roomId)
{
    return Guarded("room lookup", [&] { return rooms_.FindLiveRoom(roomId); });
}

// The order of steps decides which refusal a client sees: an unknown path is 404 and a wrong
// method 405 even without a token, and a missing sign-in is 401 before the body is parsed.
ApiReply GameApi::Handle(const ApiRequest& request)
{
    try {
        const std::vector<std::string> segments = Split(request.path);
        std::vector<std::string> params;
        const Route* route = nullptr;
        // Remembers that some route fitted the path, whatever its method. "DELETE /me" fits only
        // the GET route, so it ends as 405 instead of 404.
        bool pathKnown = false;
        for (const auto& candidate : routes_) {
            if (Match(candidate, segments, params)) {
                pathKnown = true;
                if (candidate.method == request.method) {
                    route = &candidate;
                    break;
                }
            }
        }
        if (!pathKnown) {
            throw ApiError(404, "not_found", "Unknown path.");
        }
        if (!route) {
            throw ApiError(405, "method_not_allowed", "This path does not take this method.");
        }
        Match(*route, segments, params);

        std::string userId;
        if (route->needsToken) {
            const auto user = request.bearerToken.empty() ? std::nullopt : accounts_.Authenticate(request.bearerToken);
            if (!user) {
                throw ApiError(401, "unauthorized", "Sign-in required.");
            }
            userId = *user;
        }
        const RequestBody body = RequestBody::Parse(request.body);
        nlohmann::json payload = route->handler(Call{userId, body, params});
        // The envelope fields below are set by key, which needs an object; a handler that returns
        // null or another kind of value gets an empty one.
        if (!payload.is_object()) {
            payload = nlohmann::json::object();
        }
        // `ok` and `error` overwrite whatever the handler set, while its `message` is kept, as
        // with "Account deleted".
        payload["ok"] = true;
        payload["error"] = "";
        if (!payload.contains("message")) {
            payload["message"] = "";
        }
        return ApiReply{200, std::move(payload)};
    } catch (const ApiError& refused) {
        nlohmann::json reply = Failure(refused.code, refused.what());
        for (const auto& [key, value] : refused.fields.items()) {
            // emplace leaves existing keys alone, so the extra fields of a refusal cannot replace
            // `ok`, `error` or `message`.
            reply.emplace(key, value);
        }
        return ApiReply{refused.status, std::move(reply)};
    } catch (const DatabaseError& failure) {
        // The details go to the log alone; the client gets a fixed text, and 503 tells it that
        // trying again may help.
        if (errorLog_) {
            errorLog_(fmt::format("storage error on {} {}: {}", request.method, request.path, failure.what()));
        }
        return ApiReply{503, Failure("storage_unavailable", "The server could not store the request; try again.")};
    } catch (const std::exception& failure) {
        if (errorLog_) {
            errorLog_(fmt::format("internal error on {} {}: {}", request.method, request.path, failure.what()));
        }
        return ApiReply{500, Failure("internal_error", "The server failed to handle the request.")};
    }
}

} // namespace Zor::Backend::Service
