/*
 * Keeps the lobby's choices and tells listeners when they are set. The setters store first and
 * raise Changed afterwards, so a handler already reads the new value. Awake claims the persistent
 * singleton place and OnDestroy gives it up.
 */
#include "backend/LobbyState.h"

#include "engine/core/Singleton.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {

engine::Ref<LobbyState> LobbyState::Instance() { return engine::Singleton<LobbyState>::Get(); }

void LobbyState::SetMode(MatchMode mode) {
  selectedMode = mode;
  Changed.Raise();
}

void LobbyState::SetCharacter(std::string_view characterId) {
  if (engine::IsBlank(characterId)) return;
  selectedCharacterId = characterId;
  Changed.Raise();
}

std::string LobbyState::CleanDisplayName(std::string_view value) {
  // Trimming comes before the cut, so leading spaces do not use up any of the 18 units.
  return engine::IsBlank(value) ? std::string(DefaultDisplayName)
                                : engine::Utf16Left(engine::Trim(value), MaxDisplayNameLength);
}

void LobbyState::SetDisplayName(std::string_view value) {
  displayName = CleanDisplayName(value);
  Changed.Raise();
}

void LobbyState::RequestStartMatch() { StartRequested.Raise(); }

void LobbyState::Awake() { engine::Singleton<LobbyState>::ClaimPersistent(this); }

void LobbyState::OnDestroy() { engine::Singleton<LobbyState>::Release(this); }

}  // namespace Zor::Lobby
