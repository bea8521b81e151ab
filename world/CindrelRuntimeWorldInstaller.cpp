/*
 * Removes one leftover world root, found by name, from the active match scene; in other scenes, or
 * when no such object exists, it does nothing and logs nothing.
 */
#include "world/CindrelRuntimeWorldInstaller.h"

#include "engine/core/Engine.h"
#include "engine/text/Text.h"

namespace Zor::World {

void CindrelRuntimeWorldInstaller::Install() {
  if (!engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match")) return;
  engine::GameObject* root = engine::GameObject::Find(RootName);
  if (!root) return;
  engine::Log::Warning(
      "ZOR Match: removing legacy runtime-generated Cindrel world; checked-in scene art is authoritative.");
  engine::Destroy(root);
}

}  // namespace Zor::World
