#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Zor::Backend::Service {

// The hosted mode: the authentication, table and function routes of the hosted-backend clients, served over the
// same store. Off unless `enabled`.
struct HostedSettings {
    bool enabled = false;
    // The "apikey" every hosted request carries; it names the project and grants nothing.
    std::string publishableKey = "zor-local-publishable-key";
    // scrypt cost of new password hashes: N = 2^passwordCostLog2, r = 8, p = 1.
    int passwordCostLog2 = 14;
    // Where the Google sign-in may send its result (exact addresses).
    std::vector<std::string> redirectAllowList = {"com.quorvane.zor://auth-callback"};
    // When not empty, the authorize route signs this e-mail account in at once instead of an outside identity
    // provider (only on a loopback listener).
    std::string testIdentityEmail;
    // A PKCE code is exchanged at most once, within this time.
    std::int64_t pkceCodeLifetimeMs = 5LL * 60 * 1000;
    // A refresh token is used at most once, within this time.
    std::int64_t refreshTokenLifetimeMs = 30LL * 24 * 3600 * 1000;
};

// The rules of the service that a deployment may tune; defaults written at the field. Times in milliseconds.
struct ServiceSettings {
    // Runtime settings served under "/runtime/config/" + key (e.g. "match_relay_ws_url").
    std::map<std::string, std::string> runtime;
    // When the runtime settings were loaded (their `updated_at`).
    std::int64_t runtimeLoadedAtMs = 0;

    // Lifetime of a sign-in token; every use that is at least `tokenRenewStepMs` after the last renewal
    // pushes its expiry to now + lifetime.
    std::int64_t tokenLifetimeMs = 30LL * 24 * 3600 * 1000;
    std::int64_t tokenRenewStepMs = 3600LL * 1000;
    // Live sign-in tokens an account keeps; a sign-in beyond this revokes the oldest.
    int maxLiveTokens = 5;

    // A player counts as online while the last presence report ("lobby" or "match") is this recent.
    std::int64_t presenceTimeoutMs = 75'000;

    // Matchmaking: a queue of (mode, region) becomes a room when it holds this many players (at most the room
    // size) or when its longest-waiting player has waited `matchFillWindowMs` (0: at once).
    int matchMinPlayers = 32;
    std::int64_t matchFillWindowMs = 5'000;
    // A queued player who has neither joined nor polled for this long is dropped from the queue.
    std::int64_t matchQueueStaleMs = 20'000;
    // A room stops being anyone's current room this long after it was created.
    std::int64_t roomMaxAgeMs = 45LL * 60 * 1000;
    // Joining by room code: an account whose codes matched no open room this many times within the window is
    // refused (429, `retry_after`) until the oldest of those failures has left the window. 0 turns it off.
    int roomCodeFailureLimit = 10;
    std::int64_t roomCodeFailureWindowMs = 60'000;

    // Squads.
    int squadMaxMembers = 4;
    std::int64_t squadInviteLifetimeMs = 10LL * 60 * 1000;

    HostedSettings hosted;
};

} // namespace Zor::Backend::Service
