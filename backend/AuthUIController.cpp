/*
 * Switches between the sign-in panel and the lobby panel and runs the account actions behind them.
 * Sign-in and sign-up first check the input, then start the client's request as a coroutine and
 * react in its callback. A successful sign-in shows the lobby at once and only then loads or
 * creates the profile, so a profile error changes the status text but not the panel.
 */
#include "backend/AuthUIController.h"

#include "backend/SupabaseSession.h"
#include "engine/core/Log.h"
#include "engine/text/Text.h"
#include "localization/ZorLocalizationRuntime.h"

namespace Zor::Backend {

using Localization::ZorLocalizationRuntime;

void AuthUIController::Awake() {
  // The stored session must be loaded first, since the panel choice on the next line reads it.
  SupabaseSession::Load();
  SetSignedInState(SupabaseSession::IsSignedIn());
}

void AuthUIController::SetSignedInState(bool signedIn) {
  if (authPanel) authPanel->SetActive(!signedIn);
  if (lobbyPanel) lobbyPanel->SetActive(signedIn);
}

void AuthUIController::SetStatus(std::string_view message) {
  if (statusText) statusText->SetText(std::string(message));
}

std::string AuthUIController::Email() const { return emailInput ? engine::Trim(emailInput->text()) : std::string(); }

std::string AuthUIController::Password() const { return passwordInput ? passwordInput->text() : std::string(); }

// Asks only for a non-blank e-mail and at least 6 UTF-16 units of password, so five letters fail
// and three emoji of two units each pass. With the client or the store unassigned it refuses
// without any status text.
bool AuthUIController::ValidateCredentials() {
  if (!authClient || !profileStore) return false;
  if (!engine::IsBlank(Email()) && engine::Utf16Length(Password()) > 5) return true;
  SetStatus(ZorLocalizationRuntime::T("Enter a valid email and a password of at least 6 characters"));
  return false;
}

void AuthUIController::SignIn() {
  if (!ValidateCredentials()) return;
  SetStatus(ZorLocalizationRuntime::T("Signing in..."));
  // The answer may come after this panel is destroyed. The reference then tests false and the
  // callback leaves without touching it.
  engine::Ref<AuthUIController> self(this);
  StartCoroutine(authClient->SignIn(Email(), Password(), [self](bool ok, const std::string& message) {
    if (!self) return;
    if (!ok) {
      self->SetStatus(ZorLocalizationRuntime::T("Sign in failed"));
      engine::Log::Warning(message, self.get());
      return;
    }
    self->SetSignedInState(true);
    self->StartCoroutine(self->EnsureProfile());
  }));
}

// Wraps the task in a routine so that StartCoroutine can run it.
engine::Routine AuthUIController::EnsureProfile() { co_await EnsureProfileAsync(); }

engine::Task<void> AuthUIController::EnsureProfileAsync() {
  try {
    if (!profileStore) throw std::logic_error("No profile store.");
    const std::string userId = SupabaseSession::UserId();
    engine::CancellationToken none;
    auto load = profileStore->LoadAsync(userId, none);
    const std::optional<Lobby::PlayerProfile> profile = co_await load;
    // No stored profile means a first sign-in, so a default one is saved under the user's id. An
    // existing profile is left as it is.
    if (!profile) {
      std::optional<Lobby::PlayerProfile> created(Lobby::PlayerProfile(userId, "Player", "soldier_01"));
      auto save = profileStore->SaveAsync(created, none);
      co_await save;
    }
    SetStatus(ZorLocalizationRuntime::T("Signed in"));
  } catch (const std::exception& e) {
    // Every standard exception from loading or saving ends here, so none escapes into the
    // coroutine and the player stays signed in.
    engine::Log::Error(e.what(), this);
    SetStatus(ZorLocalizationRuntime::T("Signed in, but profile could not be loaded"));
  }
}

void AuthUIController::SignUp() {
  if (!ValidateCredentials()) return;
  SetStatus(ZorLocalizationRuntime::T("Creating account..."));
  engine::Ref<AuthUIController> self(this);
  StartCoroutine(authClient->SignUp(Email(), Password(), [self](bool ok, const std::string& message) {
    if (!self) return;
    if (ok) {
      self->SetStatus(ZorLocalizationRuntime::T("Account created. Verify your email, then sign in."));
    } else {
      self->SetStatus(ZorLocalizationRuntime::T("Could not create account"));
      engine::Log::Warning(message, self.get());
    }
  }));
}

void AuthUIController::SignOut() {
  if (!authClient) {
    SupabaseSession::Clear();
    SetSignedInState(false);
    return;
  }
  engine::Ref<AuthUIController> self(this);
  StartCoroutine(authClient->SignOut([self](bool ok, const std::string& message) {
    if (!self) return;
    // The panel returns to signed out whether or not the server accepted the request; a failure is
    // only logged.
    self->SetSignedInState(false);
    self->SetStatus("");
    if (!ok && !engine::IsBlank(message)) {
      engine::Log::Warning("ZOR server sign out failed; local session was cleared: " + message, self.get());
    }
  }));
}

}  // namespace Zor::Backend
