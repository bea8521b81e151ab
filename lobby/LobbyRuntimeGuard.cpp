#include "lobby/LobbyRuntimeGuard.h"

#include <string>

#include "backend/LobbyState.h"
#include "backend/MatchRoomState.h"
#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "lobby/LobbyBackendRuntimeInstaller.h"
#include "player/MobileInputBridge.h"

namespace Zor::Lobby {

void LobbyRuntimeGuard::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Lobby")) return;
  ResetTransientMatchState();
  EnsureState();
  if (!engine::GameObject::Find(kRuntimeObjectName)) engine::GameObject::Create(std::string(kRuntimeObjectName));
  LobbyBackendRuntimeInstaller::EnsureInstalled();
}

void LobbyRuntimeGuard::ResetTransientMatchState() {
  if (auto state = Backend::MatchRoomState::Instance(); state && Backend::MatchRoomState::HasMatch()) state->Clear();
  if (auto bridge = Input::MobileInputBridge::Instance()) bridge->ResetAll();
}

void LobbyRuntimeGuard::EnsureState() {
  if (LobbyState::Instance()) return;
  engine::GameObject* host = engine::GameObject::Find(kStateObjectName);
  if (!host) host = engine::GameObject::Create(std::string(kStateObjectName));
  if (!host->GetComponent<LobbyState>()) host->AddComponent<LobbyState>();
}

}  // namespace Zor::Lobby
