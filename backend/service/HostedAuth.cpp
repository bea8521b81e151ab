/*
 * Signs players in with e-mail accounts and PKCE codes, and keeps the sessions behind them. Every
 * successful grant ends in a session row with an access token and a refresh token tied to it, so
 * deleting that one row ends the sign-in. Authorize stores a short-lived code that the pkce grant
 * later redeems, while sign-up and the password grant open a session directly. Refresh tokens and
 * codes are stored as SHA-256 hashes and leave in plain form just once, in the reply or the
 * redirect. Refusals are thrown as ApiError; where a refusal must still keep a write, it is thrown
 * after the transaction has ended.
 */
#include "backend/service/HostedAuth.h"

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
#include <optional>

namespace Zor::Backend::Service {

namespace {

// Counted in UTF-16 units, while the maximum below is in bytes. Three emoji from outside the basic
// plane are 6 units and 12 bytes, and so are long enough.
constexpr std::size_t kMinPassword = 6;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxEmailBytes = 254;

// One place for this reply keeps its status, code and text the same for each cause, so callers
// can't tell an unknown address from a wrong password.
[[noreturn]] void InvalidCredentials()
{
    throw ApiError(400, "invalid_credentials", "Invalid login credentials.");
}

// The e-mail as the store keeps it (trimmed, ASCII letters in lower case), or none when it is not one.
std::optional<std::string> NormalEmail(std::string_view raw)
{
    std::string email = Text::Trim(raw);
    const std::size_t at = email.find('@');
    // The shortest form accepted is "a@b": something on each side of exactly one "@". Length is
    // measured in bytes after trimming.
    if (email.size() < 3 || email.size() > kMaxEmailBytes || at == 0 || at == std::string::npos ||
        at + 1 >= email.size() || email.find('@', at + 1) != std::string::npos) {
        return std::nullopt;
    }
    for (char& c : email) {
        // Without the cast, bytes of UTF-8 letters could be negative where char is signed, fall
        // under 0x20 and be refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return std::nullopt;
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return email;
}

// A PKCE verifier or challenge: 43-128 characters of A-Z a-z 0-9 - . _ ~ (RFC 7636).
bool IsPkceText(std::string_view text)
{
    // An S256 challenge is 32 hash bytes in unpadded base64url, which is 43 characters, so the
    // lower bound fits it exactly.
    if (text.size() < 43 || text.size() > 128) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
    });
}

// Escapes byte by byte: a space becomes %20, not "+", and a two-byte letter becomes two escapes,
// such as %C3%A9. The unsigned value matters, as a negative one would be printed with a minus
// sign.
std::string EscapeQueryValue(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(c);
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

// Expects a query that is already escaped. An address that has a "?" gets "&", so parameters it
// already carries are kept.
std::string WithQuery(const std::string& address, const std::string& query)
{
    return address + (address.find('?') == std::string::npos ? "?" : "&") + query;
}

} // namespace

HostedAuth::HostedAuth(Database& db, const Clock& clock, const ServiceSettings& settings, AccountService& accounts)
    : db_(db),
      clock_(clock),
      settings_(settings),
      accounts_(accounts),
      hasher_(PasswordHasher::Cost{settings.hosted.passwordCostLog2, 8, 1})
{
}

// Runs inside the caller's transaction, so it sees an e-mail row that sign-up has just inserted. A
// user without such a row gets an empty e-mail. The lifetime is given in whole seconds: 3,600,000
// ms becomes 3600.
nlohmann::json HostedAuth::SessionReply(const std::string& userId, const std::string& accessToken,
                                        const std::string& refreshToken)
{
    const auto email = db_.Query("SELECT email FROM email_accounts WHERE user_id = ?", {userId});
    return {{"access_token", accessToken},
            {"token_type", "bearer"},
            {"expires_in", settings_.tokenLifetimeMs / 1000},
            {"refresh_token", refreshToken},
            {"user", {{"id", userId}, {"email", email.empty() ? std::string() : email.front().Text(0)}}}};
}

// Must be called inside a transaction, since it writes several rows that make sense only together.
// The session row comes first because both tokens refer to its id.
nlohmann::json HostedAuth::OpenSession(const std::string& userId, std::int64_t now)
{
    const std::string sessionId = Crypto::NewId();
    db_.Execute("INSERT INTO auth_sessions (id, user_id, created_at) VALUES (?, ?, ?)", {sessionId, userId, now});
    const std::string access = accounts_.IssueToken(userId, now, sessionId);
    const std::string refresh = Crypto::RandomHex(32);
    db_.Execute("INSERT INTO refresh_tokens (token_hash, session_id, used, expires_at, created_at) VALUES (?, ?, 0, ?, ?)",
                {Crypto::Sha256Hex(refresh), sessionId, now + settings_.hosted.refreshTokenLifetimeMs, now});
    return SessionReply(userId, access, refresh);
}

nlohmann::json HostedAuth::SignUp(const RequestBody& body)
{
    body.AllowOnly({"email", "password"});
    const auto email = NormalEmail(body.RequireString("email"));
    if (!email) {
        throw ApiError(400, "validation_failed", "Enter a valid e-mail address.");
    }
    const std::string password = body.RequireString("password");
    // Length for people is in UTF-16 units, the cap in bytes, which bounds the work given to the
    // hash below.
    if (Text::Utf16Length(password) < kMinPassword || password.size() > kMaxPasswordBytes) {
        throw ApiError(422, "weak_password", "Passwords need 6 to 1024 characters.");
    }
    // The slow hash runs before the transaction, so the store is never held while it runs.
    const std::string hash = hasher_.Hash(password);
    nlohmann::json session;
    db_.Transaction([&] {
        // Looked up in the same transaction as the insert, so no other sign-up can take the
        // address in between. The throw abandons the transaction before anything is written.
        if (!db_.Query("SELECT 1 FROM email_accounts WHERE email = ?", {*email}).empty()) {
            throw ApiError(422, "user_already_exists", "An account with this e-mail address exists already.");
        }
        const std::int64_t now = clock_.NowMs();
        const std::string userId = accounts_.CreateUser("", Crypto::RandomHex(4), "Player", now);
        db_.Execute("INSERT INTO email_accounts (user_id, email, password_hash, created_at) VALUES (?, ?, ?, ?)",
                    {userId, *email, hash, now});
        session = OpenSession(userId, now);
    });
    return session;
}

nlohmann::json HostedAuth::Token(std::string_view grantType, const RequestBody& body)
{
    if (grantType == "password") {
        return PasswordGrant(body);
    }
    if (grantType == "refresh_token") {
        return RefreshGrant(body);
    }
    if (grantType == "pkce") {
        return PkceGrant(body);
    }
    throw ApiError(400, "unsupported_grant_type", "The grant type must be password, refresh_token or pkce.");
}

nlohmann::json HostedAuth::PasswordGrant(const RequestBody& body)
{
    body.AllowOnly({"email", "password"});
    const auto email = NormalEmail(body.RequireString("email"));
    const std::string password = body.RequireString("password");
    // Sign-up refuses passwords this long, so none can match, and the slow hash is spared a huge
    // input.
    if (password.size() > kMaxPasswordBytes) {
        InvalidCredentials();
    }
    // An address that isn't valid gives an empty result instead of its own error, and then takes
    // the same path as an unknown account.
    const auto account = email ? db_.Query("SELECT user_id, password_hash FROM email_accounts WHERE email = ?", {*email})
                               : std::vector<DbRow>{};
    // The hash is NULL for accounts that Authorize created. They have no password, so this grant
    // refuses them like unknown ones.
    if (account.empty() || account.front().IsNull(1)) {
        hasher_.Burn(password);  // an unknown account answers as late as a wrong password
        InvalidCredentials();
    }
    if (!hasher_.Verify(password, account.front().Text(1))) {
        InvalidCredentials();
    }
    nlohmann::json session;
    db_.Transaction([&] { session = OpenSession(account.front().Text(0), clock_.NowMs()); });
    return session;
}

nlohmann::json HostedAuth::RefreshGrant(const RequestBody& body)
{
    body.AllowOnly({"refresh_token"});
    const std::string presented = body.RequireString("refresh_token");
    nlohmann::json session;
    // Carries the refusal out of the transaction. Throwing inside would roll back the deletion of
    // the session, and the reused token's sign-in would stay alive.
    bool reused = false;
    db_.Transaction([&] {
        const std::int64_t now = clock_.NowMs();
        const std::string hash = Crypto::Sha256Hex(presented);
        const auto rows = db_.Query("SELECT r.session_id, r.used, r.expires_at, s.user_id FROM refresh_tokens r "
                                    "JOIN auth_sessions s ON s.id = r.session_id WHERE r.token_hash = ?",
                                    {hash});
        // The join drops tokens whose session has ended, so after a logout they count as not
        // found. A token whose expiry equals the current time is already expired.
        if (rows.empty() || rows.front().Int(2) <= now) {
            throw ApiError(400, "refresh_token_not_found", "Invalid refresh token.");
        }
        const std::string sessionId = rows.front().Text(0);
        if (rows.front().Int(1) != 0) {
            // A used refresh token came back: someone holds a copy. The whole sign-in ends.
            db_.Execute("DELETE FROM auth_sessions WHERE id = ?", {sessionId});
            reused = true;
            return;
        }
        // Marked and not deleted, because a later return of this token can be recognised only
        // while its row exists.
        db_.Execute("UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?", {hash});
        // Comes before the new token is issued under the same session id; the other way round it
        // would delete the new one too.
        db_.Execute("DELETE FROM tokens WHERE session_id = ?", {sessionId});
        const std::string userId = rows.front().Text(3);
        const std::string access = accounts_.IssueToken(userId, now, sessionId);
        // The new token joins the same session, so reuse of any earlier token in the chain ends
        // this one as well. Its lifetime starts again from now.
        const std::string refresh = Crypto::RandomHex(32);
        db_.Execute("INSERT INTO refresh_tokens (token_hash, session_id, used, expires_at, created_at) VALUES (?, ?, 0, "
                    "?, ?)",
                    {Crypto::Sha256Hex(refresh), sessionId, now + settings_.hosted.refreshTokenLifetimeMs, now});
        session = SessionReply(userId, access, refresh);
    });
    if (reused) {
        throw ApiError(400, "refresh_token_already_used", "Invalid refresh token: already used.");
    }
    return session;
}

nlohmann::json HostedAuth::PkceGrant(const RequestBody& body)
{
    body.AllowOnly({"auth_code", "code_verifier"});
    const std::string code = body.RequireString("auth_code");
    const std::string verifier = body.RequireString("code_verifier");
    nlohmann::json session;
    // Set inside the transaction and thrown after it, so that the deletion of the code is
    // committed even when the exchange is refused. The unknown code can throw at once, as nothing
    // has been written by then.
    std::string refusal;
    db_.Transaction([&] {
        const std::int64_t now = clock_.NowMs();
        const std::string hash = Crypto::Sha256Hex(code);
        const auto rows = db_.Query("SELECT user_id, challenge, expires_at FROM pkce_codes WHERE code_hash = ?", {hash});
        if (rows.empty()) {
            throw ApiError(404, "flow_state_not_found", "No sign-in waits for this code.");
        }
        // A code is good for one exchange, whatever its outcome.
        db_.Execute("DELETE FROM pkce_codes WHERE code_hash = ?", {hash});
        if (rows.front().Int(2) <= now) {
            refusal = "flow_state_expired";
        } else if (!IsPkceText(verifier) ||
                   !Crypto::ConstantTimeEquals(Crypto::Sha256Base64Url(verifier), rows.front().Text(1))) {
            refusal = "bad_code_verifier";
        } else {
            session = OpenSession(rows.front().Text(0), now);
        }
    });
    if (refusal == "flow_state_expired") {
        throw ApiError(400, refusal, "The sign-in took too long; start it again.");
    }
    if (!refusal.empty()) {
        throw ApiError(400, refusal, "The code verifier does not match the sign-in.");
    }
    return session;
}

void HostedAuth::Logout(std::string_view accessToken)
{
    db_.Transaction([&] {
        const std::string hash = Crypto::Sha256Hex(accessToken);
        const auto rows = db_.Query("SELECT session_id FROM tokens WHERE token_hash = ?", {hash});
        // A token may have no session; then there is nothing more to end than its own row, deleted
        // below. An unknown token matches neither statement and passes without an error.
        if (!rows.empty() && !rows.front().IsNull(0)) {
            db_.Execute("DELETE FROM auth_sessions WHERE id = ?", {rows.front().Text(0)});
        }
        db_.Execute("DELETE FROM tokens WHERE token_hash = ?", {hash});
    });
}

nlohmann::json HostedAuth::User(const std::string& userId)
{
    const auto email = db_.Query("SELECT email FROM email_accounts WHERE user_id = ?", {userId});
    return {{"id", userId}, {"email", email.empty() ? std::string() : email.front().Text(0)}};
}

// Checks the parameters first, then returns the address to redirect to, with either a code or an
// error in its query. A parameter given twice keeps its last value, and "scopes" is accepted but
// has no effect.
std::string HostedAuth::Authorize(const std::vector<std::pair<std::string, std::string>>& parameters)
{
    std::optional<std::string> provider, redirect, challenge, method;
    for (const auto& [name, value] : parameters) {
        if (name == "provider") {
            provider = value;
        } else if (name == "redirect_to") {
            redirect = value;
        } else if (name == "code_challenge") {
            challenge = value;
        } else if (name == "code_challenge_method") {
            method = value;
        } else if (name != "scopes") {
            throw ApiError(400, "invalid_query", "The sign-in request holds a parameter this server does not take.");
        }
    }
    const auto& allowed = settings_.hosted.redirectAllowList;
    // Must stand before the first use of the redirect, and compares the whole string with the
    // list. Until it has passed, a refusal is thrown and not sent to the requested address.
    if (!redirect || std::find(allowed.begin(), allowed.end(), *redirect) == allowed.end()) {
        throw ApiError(400, "invalid_redirect", "The sign-in may return only to the application.");
    }
    if (provider != std::optional<std::string>("google")) {
        throw ApiError(400, "invalid_provider", "The only sign-in provider is google.");
    }
    if (!challenge || !IsPkceText(*challenge) || !method || Text::AsciiUpper(*method) != "S256") {
        throw ApiError(400, "invalid_code_challenge", "The sign-in needs an S256 code challenge.");
    }
    const std::string& testEmail = settings_.hosted.testIdentityEmail;
    // An identity that is not set, or is not a valid address, gives no e-mail here. The
    // application then learns of it through its own redirect.
    const auto email = testEmail.empty() ? std::nullopt : NormalEmail(testEmail);
    if (!email) {
        return WithQuery(*redirect, "error=provider_unavailable&error_description=" +
                                        EscapeQueryValue("The identity provider cannot be reached from this server."));
    }
    const std::string code = Crypto::RandomHex(32);
    db_.Transaction([&] {
        const std::int64_t now = clock_.NowMs();
        // An account that signed up with a password under the same address is used as it is, so
        // both ways of signing in lead to one user.
        const auto account = db_.Query("SELECT user_id FROM email_accounts WHERE email = ?", {*email});
        std::string userId;
        if (account.empty()) {
            userId = accounts_.CreateUser("", Crypto::RandomHex(4), "Player", now);
            db_.Execute("INSERT INTO email_accounts (user_id, email, password_hash, created_at) VALUES (?, ?, NULL, ?)",
                        {userId, *email, now});
        } else {
            userId = account.front().Text(0);
        }
        // Codes that were never redeemed have no other exit, so each new sign-in clears those that
        // have expired.
        db_.Execute("DELETE FROM pkce_codes WHERE expires_at <= ?", {now});
        // Keeps the hash under which PkceGrant will look the code up; the plain code exists just
        // in the redirect returned below.
        db_.Execute("INSERT INTO pkce_codes (code_hash, user_id, challenge, redirect_to, expires_at) VALUES (?, ?, ?, ?, ?)",
                    {Crypto::Sha256Hex(code), userId, *challenge, *redirect, now + settings_.hosted.pkceCodeLifetimeMs});
    });
    return WithQuery(*redirect, "code=" + code);
}

} // namespace Zor::Backend::Service
