#pragma once
// LobbyProfileSync: connects the profile store to the lobby. After the lobby is signed in, LoadIntoLobbyAsync loads
// the profile (creating it on the server from the lobby's name and character when there is none) and applies its
// name and character to the lobby state; SaveLobbyAsync saves the lobby's choices back; LoadRuntimeProfile is the
// fire-and-forget reload that logs its failure and never runs twice at once. Lives on the lobby's backend object,
// so every lobby load brings a new one. Main thread only.
#include <optional>

#include "backend/PlayerProfile.h"
#include "backend/SupabaseProfileStore.h"
#include "engine/core/Engine.h"

namespace Zor::Backend {

class LobbyProfileSync : public engine::Behaviour {
  ZOR_COMPONENT(LobbyProfileSync)
 public:
  /// Sets the store.
  void ConfigureRuntime(SupabaseProfileStore* store);
  /// False without a game session, a store or a lobby state. Otherwise loads the profile (none: makes one from the
  /// session's user id and the lobby's name and character, and saves it), applies its name and character to the
  /// lobby state and gives true. A failure fails the task and leaves the lobby state unchanged.
  engine::Task<bool> LoadIntoLobbyAsync();
  /// Without a game session, a store or a lobby state: nothing. Otherwise puts the lobby's name and character on the
  /// current profile (made as above when there is none) and saves it; a failure fails the task.
  engine::Task<void> SaveLobbyAsync();
  /// Unless a reload runs: LoadIntoLobbyAsync in the background; a failure is logged as the warning
  /// "ZOR profile load failed: " and its message.
  void LoadRuntimeProfile();

  const std::optional<Lobby::PlayerProfile>& CurrentProfile() const { return currentProfile_; }
  bool IsLoaded() const { return currentProfile_.has_value(); }
  bool IsLoading() const { return isLoading_; }

  engine::Ref<SupabaseProfileStore> profileStore;

  ZOR_FIELDS(profileStore)

 private:
  engine::Routine ReloadRoutine();
  /// A profile from the session's user id and the lobby's display name and character.
  static Lobby::PlayerProfile FromLobby();

  std::optional<Lobby::PlayerProfile> currentProfile_;
  bool isLoading_ = false;
};

}  // namespace Zor::Backend
