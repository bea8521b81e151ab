#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Zor::Backend::Service {

class Clock;
class Database;
class RequestBody;
struct DbRow;
struct ServiceSettings;

// Guest accounts, sign-in tokens and the player's shown name and soldier.
// Device secrets and tokens are kept only as SHA-256 hashes.
class AccountService {
public:
    AccountService(Database& db, const Clock& clock, const ServiceSettings& settings);

    // POST "/auth/guest": creates or finds the account of the device; returns `token`, `expires_at`, `user`.
    // The account keeps its newest `maxLiveTokens` tokens; older ones are revoked.
    nlohmann::json SignInGuest(const RequestBody& body);
    // The user a bearer token acts for, or none for an unknown, revoked or expired token. Renews the token.
    std::optional<std::string> Authenticate(std::string_view token);
    // GET "/me": `user`.
    nlohmann::json Me(const std::string& userId);
    // POST "/me/profile": stores `display_name` and `character_id`; returns `user`.
    nlohmann::json PublishProfile(const std::string& userId, const RequestBody& body);
    // Stores the shown name and soldier from a body's `display_name` and `character_id` (an absent key keeps
    // the stored value). Throws ApiError for an unusable character id.
    void StoreAppearance(const std::string& userId, const RequestBody& body);
    // Deletes the user row; every row the user owns goes with it (tokens included).
    void DeleteUser(const std::string& userId);
    // Inserts a new user with soldier "soldier_01": the cleaned wanted username, or "QAM" and the last 8 characters
    // of `suffixSource` when it cleans to nothing, made unique; returns the new user id. Call inside a transaction.
    std::string CreateUser(const std::string& wantedUsername, const std::string& suffixSource,
                           const std::string& displayName, std::int64_t now);
    // Issues a new sign-in token of the user (kept as a hash), optionally tied to a hosted sign-in session; drops
    // the user's expired tokens and all but the newest `maxLiveTokens`. Call inside a transaction.
    std::string IssueToken(const std::string& userId, std::int64_t now, const std::string& sessionId = {});

    // The `QamApiUser` record from four columns (id, username, display_name, character_id) starting at `first`.
    static nlohmann::json UserRecord(const DbRow& row, std::size_t first);
    // A checked soldier id: blank gives "soldier_01"; anything but letters, digits, '_' and '-' is refused.
    static std::string CharacterId(std::string_view raw);

    static constexpr const char* kDefaultCharacter = "soldier_01";

private:
    std::string UniqueUsername(const std::string& wanted, const std::string& deviceId);

    Database& db_;
    const Clock& clock_;
    const ServiceSettings& settings_;
};

} // namespace Zor::Backend::Service
