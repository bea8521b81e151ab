/*
 * Turns device credentials into accounts and bearer tokens, and keeps each player's shown name and
 * soldier. A guest sign-in validates its input, then finds or creates the account and issues a
 * token inside one transaction; later requests pass that token to Authenticate, which gives back
 * the user id the other methods work with. All state lives in the database, and times come from
 * the injected clock. Creating a user and issuing a token take several statements, so they belong
 * inside a transaction of the caller.
 */
#include "backend/service/AccountService.h"

#include "backend/service/ApiError.h"
#include "backend/service/Clock.h"
#include "backend/service/Crypto.h"
#include "backend/service/Database.h"
#include "backend/service/RequestBody.h"
#include "backend/service/ServiceSettings.h"
#include "backend/service/Text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace Zor::Backend::Service {

namespace {

constexpr std::size_t kUsernameMax = 20;
// The 32 random bytes of IssueToken written as hexadecimal; the two must change together, or
// Authenticate turns away every new token.
constexpr std::size_t kTokenHexLength = 64;

// Keeps the letters, digits, '_' and '-' of a wanted name, at most kUsernameMax of them.
std::string CleanUsername(std::string_view wanted)
{
    std::string name;
    for (const char c : Text::Trim(wanted)) {
        // Tests one char at a time, so an unfit character is dropped without rejecting the name:
        // "Jo hn!" gives "John".
        if (name.size() < kUsernameMax && Text::IsPlainId(std::string_view(&c, 1), 1, 1)) {
            name.push_back(c);
        }
    }
    return name;
}

} // namespace

AccountService::AccountService(Database& db, const Clock& clock, const ServiceSettings& settings)
    : db_(db), clock_(clock), settings_(settings)
{
}

nlohmann::json AccountService::UserRecord(const DbRow& row, std::size_t first)
{
    return {{"id", row.Text(first)},
            {"username", row.Text(first + 1)},
            {"display_name", row.Text(first + 2)},
            {"character_id", row.Text(first + 3)}};
}

std::string AccountService::CharacterId(std::string_view raw)
{
    const std::string id = Text::Trim(raw);
    if (id.empty()) {
        return kDefaultCharacter;
    }
    if (!Text::IsPlainId(id, 1, 32)) {
        throw ApiError(400, "invalid_character_id", "Character id must be 1-32 letters, digits, '_' or '-'.");
    }
    return id;
}

// Tries the cleaned name, then "_2" to "_99", then random suffixes. Check and insert are separate
// statements, so the caller's transaction must cover both.
std::string AccountService::UniqueUsername(const std::string& wanted, const std::string& deviceId)
{
    std::string base = CleanUsername(wanted);
    if (base.empty()) {
        base = "QAM" + (deviceId.size() > 8 ? deviceId.substr(deviceId.size() - 8) : deviceId);
    }
    const auto taken = [&](const std::string& name) {
        return !db_.Query("SELECT 1 FROM users WHERE username = ?", {name}).empty();
    };
    if (!taken(base)) {
        return base;
    }
    // The base gives way so that base and suffix fit the length limit.
    const auto withSuffix = [&](const std::string& suffix) {
        // For twenty letters "a" and "_2" the base is cut to 18, giving 20 in all.
        return Text::CutUtf16(base, kUsernameMax - Text::Utf16Length(suffix)) + suffix;
    };
    for (int n = 2; n < 100; ++n) {
        const std::string candidate = withSuffix(fmt::format("_{}", n));
        if (!taken(candidate)) {
            return candidate;
        }
    }
    // A random suffix is nine characters, an underscore and eight hexadecimal digits, which leaves
    // 11 for the base.
    for (;;) {
        const std::string candidate = withSuffix("_" + Crypto::RandomHex(4));
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

nlohmann::json AccountService::SignInGuest(const RequestBody& body)
{
    const std::string deviceId = Text::Trim(body.RequireString("device_id"));
    if (!Text::IsPlainId(deviceId, 8, 128)) {
        throw ApiError(400, "invalid_device_id", "Device id must be 8-128 letters, digits, '_' or '-'.");
    }
    const std::string secret = body.RequireString("device_secret");
    if (!Text::IsPlainId(secret, 32, 256)) {
        throw ApiError(400, "invalid_device_secret", "Device secret must be 32-256 letters, digits, '_' or '-'.");
    }
    const std::string wantedName = body.String("username").value_or("");
    const std::string displayName = Text::DisplayName(body.String("display_name").value_or(""));
    const std::string secretHash = Crypto::Sha256Hex(secret);

    std::string token;
    // Read once and handed on, so the expiry in the reply equals the one IssueToken stores.
    const std::int64_t now = clock_.NowMs();
    const std::int64_t expiresAt = now + settings_.tokenLifetimeMs;
    std::string userId;
    // Account, device and token are written together; a wrong secret throws in here and leaves the
    // database as it was.
    db_.Transaction([&] {
        const auto device = db_.Query("SELECT user_id, secret_hash FROM devices WHERE device_id = ?", {deviceId});
        if (!device.empty()) {
            if (!Crypto::ConstantTimeEquals(secretHash, device.front().Text(1))) {
                throw ApiError(401, "invalid_device_secret", "The device secret does not match this device.");
            }
            // A known device keeps its stored names; those in the request count only for a new
            // account.
            userId = device.front().Text(0);
        } else {
            userId = CreateUser(wantedName, deviceId, displayName, now);
            db_.Execute("INSERT INTO devices (device_id, user_id, secret_hash, created_at) VALUES (?, ?, ?, ?)",
                        {deviceId, userId, secretHash, now});
        }
        token = IssueToken(userId, now);
    });
    return {{"token", token}, {"expires_at", Text::FormatTime(expiresAt)}, {"user", Me(userId)["user"]}};
}

// The shown name is stored twice, as typed and case-folded in display_name_key. Whoever writes one
// must write the other, as StoreAppearance does.
std::string AccountService::CreateUser(const std::string& wantedUsername, const std::string& suffixSource,
                                       const std::string& displayName, std::int64_t now)
{
    const std::string userId = Crypto::NewId();
    db_.Execute("INSERT INTO users (id, username, display_name, display_name_key, character_id, created_at) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {userId, UniqueUsername(wantedUsername, suffixSource), displayName, Text::FoldCase(displayName),
                 std::string(kDefaultCharacter), now});
    return userId;
}

std::string AccountService::IssueToken(const std::string& userId, std::int64_t now, const std::string& sessionId)
{
    const std::string token = Crypto::RandomHex(32);
    db_.Execute("DELETE FROM tokens WHERE user_id = ? AND expires_at <= ?", {userId, now});
    // Only the hash is stored, so the returned string is the one copy of the token. An empty
    // session id is stored as NULL.
    db_.Execute("INSERT INTO tokens (token_hash, user_id, expires_at, created_at, session_id) VALUES (?, ?, ?, ?, ?)",
                {Crypto::Sha256Hex(token), userId, now + settings_.tokenLifetimeMs, now,
                 sessionId.empty() ? DbValue(nullptr) : DbValue(sessionId)});
    // At most maxLiveTokens per account: the oldest issued go (rowid breaks ties within a millisecond).
    db_.Execute("DELETE FROM tokens WHERE user_id = ? AND rowid NOT IN (SELECT rowid FROM tokens WHERE "
                "user_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?)",
                {userId, userId, static_cast<std::int64_t>(std::max(settings_.maxLiveTokens, 1))});
    return token;
}

std::optional<std::string> AccountService::Authenticate(std::string_view token)
{
    // Spares the hash and the query for text that cannot be a token.
    if (token.size() != kTokenHexLength) {
        return std::nullopt;
    }
    const std::string hash = Crypto::Sha256Hex(token);
    const auto rows = db_.Query("SELECT user_id, expires_at FROM tokens WHERE token_hash = ?", {hash});
    if (rows.empty()) {
        return std::nullopt;
    }
    const std::int64_t now = clock_.NowMs();
    const std::int64_t expiresAt = rows.front().Int(1);
    // A token is already dead in the very millisecond of its expiry.
    if (expiresAt <= now) {
        db_.Execute("DELETE FROM tokens WHERE token_hash = ?", {hash});
        return std::nullopt;
    }
    const std::int64_t renewed = now + settings_.tokenLifetimeMs;
    // Writes only when the expiry moves by at least the step. With a step of 1000, a token used
    // 999 ms after its last renewal costs no write.
    if (renewed - expiresAt >= settings_.tokenRenewStepMs) {
        // The comparison in the statement keeps a renewal from shortening an expiry that is
        // already later.
        db_.Execute("UPDATE tokens SET expires_at = ? WHERE token_hash = ? AND expires_at < ?", {renewed, hash, renewed});
    }
    return rows.front().Text(0);
}

nlohmann::json AccountService::Me(const std::string& userId)
{
    const auto rows =
        db_.Query("SELECT id, username, display_name, character_id FROM users WHERE id = ?", {userId});
    // An id without a user row is answered like a missing sign-in.
    if (rows.empty()) {
        throw ApiError(401, "unauthorized", "Sign-in required.");
    }
    return {{"user", UserRecord(rows.front(), 0)}};
}

void AccountService::StoreAppearance(const std::string& userId, const RequestBody& body)
{
    const auto name = body.String("display_name");
    const auto character = body.String("character_id");
    // Handled before the name, so an unusable id throws before anything is written. A blank id is
    // not an absent one: it resets the soldier to the default.
    if (character) {
        db_.Execute("UPDATE users SET character_id = ? WHERE id = ?", {CharacterId(*character), userId});
    }
    if (name) {
        const std::string shown = Text::DisplayName(*name);
        db_.Execute("UPDATE users SET display_name = ?, display_name_key = ? WHERE id = ?",
                    {shown, Text::FoldCase(shown), userId});
    }
}

nlohmann::json AccountService::PublishProfile(const std::string& userId, const RequestBody& body)
{
    // Name and soldier change together or not at all.
    db_.Transaction([&] { StoreAppearance(userId, body); });
    return Me(userId);
}

void AccountService::DeleteUser(const std::string& userId)
{
    db_.Execute("DELETE FROM users WHERE id = ?", {userId});
}

} // namespace Zor::Backend::Service
