#pragma once
// SupabaseAuthClient: the client of the hosted authentication service. It signs in with e-mail and password, creates
// accounts, refreshes and restores the saved session, signs out, deletes the account, and signs in with Google
// through the system browser with PKCE (S256) and a deep link back into the application. Every successful sign-in
// writes SupabaseSession. Every operation with a done callback reports through it exactly once (done may be empty);
// an unreadable reply counts as a reply that carries nothing. Requests time out after 8 s. The client logs nothing.
// No code creates it: it works where an authored scene places it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/QamReply.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class SupabaseAuthClient : public engine::Behaviour {
  ZOR_COMPONENT(SupabaseAuthClient)
 public:
  static constexpr double RequestTimeoutSeconds = 8.0;
  static constexpr std::string_view PkceVerifierKey = "qam_google_pkce_verifier";
  static constexpr std::string_view OAuthRedirectUri = "com.quorvane.zor://auth-callback";

  /// Body of sign-in and sign-up.
  struct Credentials {
    std::string email;
    std::string password;
    ZOR_RECORD(email, password)
  };
  /// Body of the refresh grant.
  struct RefreshBody {
    std::string refresh_token;
    ZOR_RECORD(refresh_token)
  };
  /// Body of the PKCE code exchange.
  struct PkceExchangeBody {
    std::string auth_code;
    std::string code_verifier;
    ZOR_RECORD(auth_code, code_verifier)
  };
  /// The user inside an AuthResponse, and the whole reply of the user lookup.
  struct AuthUser {
    std::string id;
    ZOR_RECORD(id)
  };
  /// Reply of every token grant and of sign-up.
  struct AuthResponse {
    std::string access_token;
    std::string refresh_token;
    std::optional<AuthUser> user;
    ZOR_RECORD(access_token, refresh_token, user)
  };

  /// Where the PKCE verifier's random bytes come from (secure random bytes unless a test sets another source).
  using RandomBytes = std::function<std::vector<std::uint8_t>(std::size_t count)>;

  /// POST "/auth/v1/token?grant_type=password"; a session is expected.
  engine::Routine SignIn(std::string email, std::string password, QamDone done);
  /// POST "/auth/v1/signup"; success with or without a session (one that comes is saved).
  engine::Routine SignUp(std::string email, std::string password, QamDone done);
  /// POST "/auth/v1/token?grant_type=refresh_token" with the session's refresh token; "No refresh token available."
  /// without one (nothing sent). A reply without a refresh token keeps the current one.
  engine::Routine RefreshSession(QamDone done);
  /// Reloads SupabaseSession; when signed in, refreshes it; otherwise "No saved session.".
  engine::Routine RestoreOrRefresh(QamDone done);
  /// POST "/auth/v1/logout" with the bearer token; the session is cleared whatever the reply (signed out: cleared
  /// and success at once). The message is empty on success and the reply body otherwise.
  engine::Routine SignOut(QamDone done);
  /// POST "/functions/v1/delete-account"; clears the session on success. "No signed-in account." signed out,
  /// the reply body (else "Account deletion failed.") on failure.
  engine::Routine DeleteAccount(QamDone done);
  /// Stores a new PKCE verifier and opens the authorize page in the system browser; done is called when the
  /// callback link has been handled (a callback still pending is replaced without being called).
  void BeginGoogleSignIn(QamDone done);
  /// Handles one link into the application (only links to the callback address; others are ignored).
  void HandleDeepLink(const std::string& url);

  void SetRandomBytes(RandomBytes source) { randomBytes = std::move(source); }
  /// Base64url without padding.
  static std::string Base64Url(const std::vector<std::uint8_t>& bytes);
  /// The S256 challenge of a verifier: Base64url of the SHA-256 of its ASCII bytes.
  static std::string CodeChallenge(std::string_view verifier);
  /// The authorize page for a challenge.
  static std::string AuthorizeUrl(std::string_view challenge);

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine SendAuth(std::string path, std::string json, bool expectSession, QamDone done);
  engine::Routine ExchangePkceCode(std::string authCode, std::string verifier);
  engine::Routine CompleteOAuthSession(std::string accessToken, std::string refreshToken);
  void CompleteGoogle(bool ok, const std::string& error);
  static void ForgetVerifier();

  QamDone googleSignInDone;
  RandomBytes randomBytes;
  std::uint64_t linkSubscription = 0;
};

}  // namespace Zor::Backend
