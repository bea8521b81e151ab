#pragma once
// AuthUIController: the authored e-mail and password sign-in panel of the hosted authentication service. Its three
// button actions drive the authentication client; after a sign-in it makes sure the player has a profile. Every
// status text passes through the translation function; the client's own messages go only to the log. Every field
// is an authored reference and may be empty. No code creates it.
#include "backend/SupabaseAuthClient.h"
#include "backend/SupabaseProfileStore.h"
#include "engine/core/Engine.h"
#include "engine/core/Task.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace Zor::Backend {

class AuthUIController : public engine::Behaviour {
  ZOR_COMPONENT(AuthUIController)
 public:
  /// Signs in with the trimmed e-mail and the password as typed.
  void SignIn();
  /// Creates an account with the trimmed e-mail and the password as typed.
  void SignUp();
  /// Signs out (without a client: clears the hosted-auth session at once).
  void SignOut();

  /// Reloads the hosted-auth session and shows the side that matches it.
  void Awake() override;

  engine::Ref<SupabaseAuthClient> authClient;
  engine::Ref<SupabaseProfileStore> profileStore;
  engine::Ref<engine::InputField> emailInput;
  engine::Ref<engine::InputField> passwordInput;
  engine::Ref<engine::Text> statusText;
  engine::Ref<engine::GameObject> authPanel;   ///< shown while signed out
  engine::Ref<engine::GameObject> lobbyPanel;  ///< shown while signed in

  ZOR_FIELDS(authClient, profileStore, emailInput, passwordInput, statusText, authPanel, lobbyPanel)

 private:
  bool ValidateCredentials();
  void SetSignedInState(bool signedIn);
  void SetStatus(std::string_view message);
  engine::Task<void> EnsureProfileAsync();
  engine::Routine EnsureProfile();
  std::string Email() const;
  std::string Password() const;
};

}  // namespace Zor::Backend
