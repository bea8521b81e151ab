/*
 * Runs the account operations as coroutines that send at most one request, wait for it and report
 * through done; password sign-in, sign-up and refresh share SendAuth. Google sign-in is split in
 * two: BeginGoogleSignIn stores a verifier and a callback and opens the browser, and
 * HandleDeepLink later takes the link and finishes through ExchangePkceCode or
 * CompleteOAuthSession. Its results go through CompleteGoogle, which uses up the callback. The
 * verifier lives in PlayerPrefs and the callback in this object, so a restart loses only the
 * callback.
 */
#include "backend/SupabaseAuthClient.h"

#include <map>

#include "backend/QamJson.h"
#include "backend/SupabaseRequest.h"
#include "backend/SupabaseRuntimeConfig.h"
#include "backend/SupabaseSession.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/crypto/Base64.h"
#include "engine/crypto/SecureRandom.h"
#include "engine/crypto/Sha256.h"
#include "engine/net/Uri.h"
#include "engine/os/DeepLinks.h"
#include "engine/os/UrlOpener.h"
#include "engine/text/Text.h"

namespace Zor::Backend {

namespace {

constexpr std::string_view kAuthFailed = "Supabase authentication request failed.";

// The body text of a failed reply (capped), or `fallback` when it is blank.
std::string BodyOr(const QamRequest& request, std::string_view fallback) {
  const std::string body = request.text();
  return engine::IsBlank(body) ? std::string(fallback) : QamReply::Capped(body);
}

// One query or fragment part: pieces split on '&'; a piece whose first '=' is past its start gives a key and a value,
// each with '+' read as a space and then percent-escapes decoded (a bad escape is kept as it is). Keys are held in
// lower case, so they compare ignoring case; a later piece replaces an earlier one.
void ReadParameters(std::string_view part, std::map<std::string, std::string>& out) {
  for (const auto& piece : engine::Split(part, '&')) {
    const auto equals = piece.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    auto decode = [](std::string text) {
      for (char& c : text) {
        // The plus signs must go before the percent escapes are decoded, or an escaped plus would
        // turn into a space too: "no+way%2Bout" gives "no way+out".
        if (c == '+') c = ' ';
      }
      return engine::Uri::UnescapeDataString(text);
    };
    out[engine::ToLowerInvariant(decode(piece.substr(0, equals)))] = decode(piece.substr(equals + 1));
  }
}

// Reads the query first and the fragment second into one map, so on equal keys the fragment wins:
// "?code=q#CODE=f" yields code = "f".
std::map<std::string, std::string> LinkParameters(std::string_view url) {
  std::map<std::string, std::string> parameters;
  const auto question = url.find('?');
  const auto hash = url.find('#');
  if (question != std::string_view::npos) {
    // The query ends at a '#' only when that comes after the '?'. In "#x=1?code=z" the '?' lies
    // inside the fragment, so the query runs to the end and gives code = "z", while the fragment
    // pass gives x = "1?code=z".
    const auto end = hash != std::string_view::npos && hash > question ? hash : url.size();
    ReadParameters(url.substr(question + 1, end - question - 1), parameters);
  }
  if (hash != std::string_view::npos && hash + 1 < url.size()) ReadParameters(url.substr(hash + 1), parameters);
  return parameters;
}

std::string StoredVerifier() { return engine::PlayerPrefs::GetString(SupabaseAuthClient::PkceVerifierKey); }

}  // namespace

std::string SupabaseAuthClient::Base64Url(const std::vector<std::uint8_t>& bytes) {
  return engine::Base64::EncodeUrl(std::span<const std::uint8_t>(bytes), false);
}

std::string SupabaseAuthClient::CodeChallenge(std::string_view verifier) {
  const auto digest = engine::Sha256::Hash(verifier);
  return engine::Base64::EncodeUrl(std::span<const std::uint8_t>(digest), false);
}

std::string SupabaseAuthClient::AuthorizeUrl(std::string_view challenge) {
  return SupabaseRuntimeConfig::ProjectUrl() + "/auth/v1/authorize?provider=google&redirect_to=" +
         SupabaseRequest::Escape(OAuthRedirectUri) + "&scopes=email%20profile&code_challenge=" +
         SupabaseRequest::Escape(challenge) + "&code_challenge_method=s256";
}

void SupabaseAuthClient::OnEnable() {
  // Removing first keeps a repeated enable from registering the handler twice, which would handle
  // each link twice.
  engine::DeepLinks::activated().Remove(this, &SupabaseAuthClient::HandleDeepLink);
  engine::DeepLinks::activated().Add(this, &SupabaseAuthClient::HandleDeepLink);
  // A link that started the application may have arrived before this handler was registered, so it
  // is fetched here. A later enable can fetch the same link again.
  const std::string launchLink = engine::DeepLinks::absoluteUrl();
  if (!engine::IsBlank(launchLink)) HandleDeepLink(launchLink);
}

void SupabaseAuthClient::OnDisable() { engine::DeepLinks::activated().Remove(this, &SupabaseAuthClient::HandleDeepLink); }

engine::Routine SupabaseAuthClient::SignIn(std::string email, std::string password, QamDone done) {
  return SendAuth("/auth/v1/token?grant_type=password", QamJson::Write(Credentials{email, password}), true,
                  std::move(done));
}

engine::Routine SupabaseAuthClient::SignUp(std::string email, std::string password, QamDone done) {
  return SendAuth("/auth/v1/signup", QamJson::Write(Credentials{email, password}), false, std::move(done));
}

engine::Routine SupabaseAuthClient::RefreshSession(QamDone done) {
  if (engine::IsBlank(SupabaseSession::RefreshToken())) {
    QamReply::Finish(done, false, "No refresh token available.");
    co_return;
  }
  // Named first: GCC 12 destroys a braced temporary inside a co_await expression twice.
  RefreshBody body;
  body.refresh_token = SupabaseSession::RefreshToken();
  std::string json = QamJson::Write(body);
  co_await SendAuth("/auth/v1/token?grant_type=refresh_token", std::move(json), true, std::move(done));
}

engine::Routine SupabaseAuthClient::RestoreOrRefresh(QamDone done) {
  SupabaseSession::Load();
  if (!SupabaseSession::IsSignedIn()) {
    QamReply::Finish(done, false, "No saved session.");
    co_return;
  }
  co_await RefreshSession(std::move(done));
}

// Sends one grant or sign-up without a bearer token. The strings are taken by value because the
// coroutine frame must own them while it is suspended. expectSession decides only what a
// successful reply without a session means: an error for sign-in and refresh, success for sign-up.
engine::Routine SupabaseAuthClient::SendAuth(std::string path, std::string json, bool expectSession, QamDone done) {
  auto request = SupabaseRequest::New("POST", path, json, std::nullopt, RequestTimeoutSeconds);
  request->Send();
  co_await request->Wait();
  if (!request->succeeded()) {
    QamReply::Finish(done, false, QamReply::FailureText(*request, kAuthFailed));
    co_return;
  }
  const auto reply = QamJson::Read<AuthResponse>(request->text()).record;
  if (reply && reply->user && !engine::IsBlank(reply->access_token)) {
    // A reply may leave out the refresh token; storing the blank would make the next
    // RefreshSession stop with "No refresh token available.", so the current one is carried over.
    const std::string refresh =
        engine::IsBlank(reply->refresh_token) ? SupabaseSession::RefreshToken() : reply->refresh_token;
    SupabaseSession::Save(reply->access_token, refresh, reply->user->id);
    QamReply::Finish(done, true, "");
  } else if (expectSession) {
    QamReply::Finish(done, false, "No session returned.");
  } else {
    QamReply::Finish(done, true, "");
  }
}

engine::Routine SupabaseAuthClient::SignOut(QamDone done) {
  if (!SupabaseSession::IsSignedIn()) {
    SupabaseSession::Clear();
    QamReply::Finish(done, true, "");
    co_return;
  }
  auto request =
      SupabaseRequest::New("POST", "/auth/v1/logout", std::nullopt, SupabaseSession::AccessToken(), RequestTimeoutSeconds);
  request->Send();
  co_await request->Wait();
  // Cleared before the result is looked at, so a failed or timed-out logout still signs the device
  // out. It must stay below the creation of the request, which needs AccessToken.
  SupabaseSession::Clear();
  const bool ok = request->succeeded();
  QamReply::Finish(done, ok, ok ? std::string() : QamReply::Capped(request->text()));
}

engine::Routine SupabaseAuthClient::DeleteAccount(QamDone done) {
  if (!SupabaseSession::IsSignedIn()) {
    QamReply::Finish(done, false, "No signed-in account.");
    co_return;
  }
  auto request = SupabaseRequest::New("POST", "/functions/v1/delete-account", std::string("{}"),
                                      SupabaseSession::AccessToken(), RequestTimeoutSeconds);
  request->Send();
  co_await request->Wait();
  if (request->succeeded()) {
    SupabaseSession::Clear();
    QamReply::Finish(done, true, "");
  } else {
    QamReply::Finish(done, false, BodyOr(*request, "Account deletion failed."));
  }
}

void SupabaseAuthClient::BeginGoogleSignIn(QamDone done) {
  googleSignInDone = std::move(done);
  const std::vector<std::uint8_t> bytes = randomBytes ? randomBytes(32) : engine::SecureRandom::Bytes(32);
  const std::string verifier = Base64Url(bytes);
  // Written out before the browser opens, because the system may end the application while the
  // browser is in front, and the returning code is exchanged with this value. 32 bytes become 43
  // Base64url characters without padding.
  engine::PlayerPrefs::SetString(PkceVerifierKey, verifier);
  engine::PlayerPrefs::Save();
  engine::UrlOpener::OpenUrl(AuthorizeUrl(CodeChallenge(verifier)));
}

void SupabaseAuthClient::HandleDeepLink(const std::string& url) {
  if (engine::IsBlank(url) || !engine::StartsWithIgnoreCase(url, OAuthRedirectUri)) return;
  const auto parameters = LinkParameters(url);
  auto value = [&](const char* key) -> std::optional<std::string> {
    const auto found = parameters.find(key);
    return found == parameters.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  // A present error_description wins over error even when it is blank, and the blank then becomes
  // the default message. This path leaves the stored verifier in place.
  const auto error = value("error_description") ? value("error_description") : value("error");
  if (error) {
    CompleteGoogle(false, engine::IsBlank(*error) ? "Google sign in failed." : *error);
    return;
  }
  const auto code = value("code");
  const auto accessToken = value("access_token");
  if ((code && !engine::IsBlank(*code)) || (accessToken && !engine::IsBlank(*accessToken))) {
    // Only a sign-in this device began (its verifier is stored) may end in a session: a link that merely carries
    // tokens is otherwise any page's way of signing the device into another account.
    const std::string verifier = StoredVerifier();
    if (engine::IsBlank(verifier)) {
      CompleteGoogle(false, "Google sign in expired. Please try again.");
      return;
    }
    // A code is preferred when the link carries both. ExchangePkceCode sends the verifier and
    // forgets it after the reply; the token path needs it only as proof of a pending sign-in and
    // forgets it before its request.
    if (code && !engine::IsBlank(*code)) {
      StartCoroutine(ExchangePkceCode(*code, verifier));
    } else {
      ForgetVerifier();
      StartCoroutine(CompleteOAuthSession(*accessToken, value("refresh_token").value_or("")));
    }
    return;
  }
  CompleteGoogle(false, "Google sign in did not return a session.");
}

void SupabaseAuthClient::ForgetVerifier() {
  engine::PlayerPrefs::DeleteKey(PkceVerifierKey);
  engine::PlayerPrefs::Save();
}

engine::Routine SupabaseAuthClient::ExchangePkceCode(std::string authCode, std::string verifier) {
  auto request = SupabaseRequest::New("POST", "/auth/v1/token?grant_type=pkce",
                                      QamJson::Write(PkceExchangeBody{authCode, verifier}), std::nullopt,
                                      RequestTimeoutSeconds);
  request->Send();
  co_await request->Wait();
  // Comes before the success check so that a refused exchange also uses the verifier up; another
  // try has to start at BeginGoogleSignIn.
  ForgetVerifier();
  if (!request->succeeded()) {
    CompleteGoogle(false, BodyOr(*request, "Google session exchange failed."));
    co_return;
  }
  const auto reply = QamJson::Read<AuthResponse>(request->text()).record;
  if (reply && reply->user && !engine::IsBlank(reply->access_token)) {
    // The refresh token is stored even when blank, since the one held so far belongs to the
    // session being replaced.
    SupabaseSession::Save(reply->access_token, reply->refresh_token, reply->user->id);
    CompleteGoogle(true, "");
  } else {
    CompleteGoogle(false, "Google session was not returned.");
  }
}

// The link brings tokens but no user id, so the user lookup both checks the access token and
// supplies the id that Save needs.
engine::Routine SupabaseAuthClient::CompleteOAuthSession(std::string accessToken, std::string refreshToken) {
  auto request = SupabaseRequest::New("GET", "/auth/v1/user", std::nullopt, accessToken, RequestTimeoutSeconds);
  request->Send();
  co_await request->Wait();
  if (!request->succeeded()) {
    CompleteGoogle(false, "Google session verification failed.");
    co_return;
  }
  const auto user = QamJson::Read<AuthUser>(request->text()).record;
  if (user && !engine::IsBlank(user->id)) {
    SupabaseSession::Save(accessToken, refreshToken, user->id);
    CompleteGoogle(true, "");
  } else {
    CompleteGoogle(false, "Google account identifier was not returned.");
  }
}

void SupabaseAuthClient::CompleteGoogle(bool ok, const std::string& error) {
  // The callback is taken out of the field before it runs, so it may call BeginGoogleSignIn again
  // without its new callback being wiped afterwards. The explicit nullptr is needed because a
  // moved-from function object need not be empty.
  QamDone done = std::move(googleSignInDone);
  googleSignInDone = nullptr;
  if (done) done(ok, error);
}

}  // namespace Zor::Backend
