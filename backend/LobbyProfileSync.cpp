/*
 * Carries the profile between the store and the lobby state in both directions, with
 * currentProfile_ as the copy held in between. Both tasks check session, store and lobby before
 * sending a request. An await can outlast the component, so the load looks at its references again
 * afterwards. LoadRuntimeProfile runs the load as a coroutine, with isLoading_ turning away a
 * second one.
 */
#include "backend/LobbyProfileSync.h"

#include <string>

#include "backend/LobbyState.h"
#include "backend/QamGameSession.h"

namespace Zor::Backend {

void LobbyProfileSync::ConfigureRuntime(SupabaseProfileStore* store) { profileStore = store; }

Lobby::PlayerProfile LobbyProfileSync::FromLobby() {
  auto lobby = Lobby::LobbyState::Instance();
  return Lobby::PlayerProfile(QamGameSession::UserId(), lobby ? lobby->DisplayName() : std::string(),
                              lobby ? lobby->SelectedCharacterId() : std::string());
}

engine::Task<bool> LobbyProfileSync::LoadIntoLobbyAsync() {
  // Reads as empty once the component is destroyed; after an await, members may be touched only
  // while it still holds.
  engine::Ref<LobbyProfileSync> self = this;
  engine::Ref<SupabaseProfileStore> store = profileStore;
  if (!QamGameSession::IsAuthenticated() || !store || !Lobby::LobbyState::Instance()) co_return false;
  auto loaded = co_await store->LoadAsync(QamGameSession::UserId());
  if (!self) co_return false;
  currentProfile_ = std::move(loaded);
  if (!currentProfile_) {
    currentProfile_ = FromLobby();
    if (!store) co_return false;
    co_await store->SaveAsync(currentProfile_);
    if (!self) co_return false;
  }
  auto lobby = Lobby::LobbyState::Instance();
  if (!lobby || !currentProfile_) co_return false;
  // Copied because the first setter raises Changed, and a handler could alter currentProfile_
  // before the second one reads it.
  const Lobby::PlayerProfile profile = *currentProfile_;
  lobby->SetDisplayName(profile.DisplayName());
  lobby->SetCharacter(profile.CharacterId());
  co_return true;
}

engine::Task<void> LobbyProfileSync::SaveLobbyAsync() {
  engine::Ref<SupabaseProfileStore> store = profileStore;
  auto lobby = Lobby::LobbyState::Instance();
  if (!QamGameSession::IsAuthenticated() || !store || !lobby) co_return;
  if (!currentProfile_) currentProfile_ = FromLobby();
  currentProfile_->SetDisplayName(lobby->DisplayName());
  currentProfile_->SetCharacter(lobby->SelectedCharacterId());
  co_await store->SaveAsync(currentProfile_);
}

void LobbyProfileSync::LoadRuntimeProfile() {
  if (isLoading_) return;
  isLoading_ = true;
  // If no coroutine starts, ReloadRoutine never clears the flag, and every later reload would be
  // turned away.
  if (!StartCoroutine(ReloadRoutine())) isLoading_ = false;
}

engine::Routine LobbyProfileSync::ReloadRoutine() {
  try {
    co_await LoadIntoLobbyAsync();
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("ZOR profile load failed: ") + e.what());
  }
  isLoading_ = false;
}

}  // namespace Zor::Backend
