/*
 * Creates the publisher once the scene, match and session checks have all passed; both entry
 * points share this one path, so either may run first.
 */
#include "networking/NetworkBotSnapshotPublisherInstaller.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "networking/NetworkBotSnapshotPublisher.h"

namespace Zor::Networking {

bool NetworkBotSnapshotPublisherInstaller::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return false;
  if (!Backend::MatchRoomState::HasMatch() || !Backend::SupabaseSession::IsSignedIn()) return false;
  // Looking for an existing publisher first lets repeated calls in one scene return true without
  // adding a second.
  if (!engine::FindObjectOfType<NetworkBotSnapshotPublisher>(true))
    engine::GameObject::Create(NetworkBotSnapshotPublisher::kObjectName)->AddComponent<NetworkBotSnapshotPublisher>();
  return true;
}

void NetworkBotSnapshotPublisherInstaller::InstallAfterSceneLoad() { EnsureInstalled(); }

}  // namespace Zor::Networking
