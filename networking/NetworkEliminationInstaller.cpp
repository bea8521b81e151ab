/*
 * Creates the elimination bridge when the active scene and the session call for one, and can be
 * called repeatedly.
 */
#include "networking/NetworkEliminationInstaller.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "networking/NetworkEliminationBridge.h"

namespace Zor::Networking {

bool NetworkEliminationInstaller::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return false;
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) return false;
  // A second bridge would subscribe as well and report each elimination to the feed twice, so an
  // existing one is looked for first.
  if (!engine::FindObjectOfType<NetworkEliminationBridge>())
    engine::GameObject::Create(NetworkEliminationBridge::kObjectName)->AddComponent<NetworkEliminationBridge>();
  return true;
}

void NetworkEliminationInstaller::InstallAfterSceneLoad() { EnsureInstalled(); }

}  // namespace Zor::Networking
