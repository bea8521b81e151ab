#include "hud/RuntimeStatusHudInstaller.h"

#include <string>

#include "engine/text/Text.h"

namespace Zor::Hud {

bool RuntimeStatusHudInstaller::EnsureInstalled() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) return false;
  if (!engine::FindObjectOfType<RuntimeStatusHudInstaller>()) {
    engine::GameObject::Create(std::string(kObjectName))->AddComponent<RuntimeStatusHudInstaller>();
  }
  return true;
}

}  // namespace Zor::Hud
