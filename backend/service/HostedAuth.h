#pragma once

#include "backend/service/PasswordHasher.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zor::Backend::Service {

class AccountService;
class Clock;
class Database;
class RequestBody;
struct ServiceSettings;

// The authentication routes of the hosted mode. Hosted users are game users and their access tokens ordinary
// sign-in tokens, so the game API and the relay accept them. A sign-in (password, PKCE code) opens a session that
// holds its access token and a single-use refresh token: refreshing swaps both, presenting a used refresh token
// again revokes the whole session, signing out revokes both. No mail can be sent here, so accounts are confirmed
// at once. Refusals are ApiError with a `code` and an English message that never repeats a request value.
class HostedAuth {
public:
    HostedAuth(Database& db, const Clock& clock, const ServiceSettings& settings, AccountService& accounts);

    // POST "/auth/v1/signup" {email, password}: a new account ("Player", "soldier_01", a unique "QAM" username)
    // and its session.
    nlohmann::json SignUp(const RequestBody& body);
    // POST "/auth/v1/token?grant_type=password|refresh_token|pkce": a session.
    nlohmann::json Token(std::string_view grantType, const RequestBody& body);
    // POST "/auth/v1/logout": revokes the token's session (access and refresh tokens), or the token alone.
    void Logout(std::string_view accessToken);
    // GET "/auth/v1/user": {id, email}.
    nlohmann::json User(const std::string& userId);
    // GET "/auth/v1/authorize": the address the browser is sent on to (the allowed redirect with a `code`, or with
    // `error=provider_unavailable`). An unusable request (provider, redirect, challenge) is an ApiError instead.
    std::string Authorize(const std::vector<std::pair<std::string, std::string>>& parameters);

    const PasswordHasher& Hasher() const { return hasher_; }

private:
    nlohmann::json PasswordGrant(const RequestBody& body);
    nlohmann::json RefreshGrant(const RequestBody& body);
    nlohmann::json PkceGrant(const RequestBody& body);
    // A new session of the user with its first access and refresh tokens (inside a transaction).
    nlohmann::json OpenSession(const std::string& userId, std::int64_t now);
    // The tokens of a session and its user's e-mail, as a grant answers them.
    nlohmann::json SessionReply(const std::string& userId, const std::string& accessToken,
                                const std::string& refreshToken);

    Database& db_;
    const Clock& clock_;
    const ServiceSettings& settings_;
    AccountService& accounts_;
    PasswordHasher hasher_;
};

} // namespace Zor::Backend::Service
