#include "lobby/LobbyRuntimeGuard.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/text/Text.h"

namespace Zor::Lobby {

void LobbyRuntimeGuard::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Lobby")) return;
  if (!engine::GameObject::Find(kRuntimeObjectName)) engine::GameObject::Create(std::string(kRuntimeObjectName));
}

}  // namespace Zor::Lobby
