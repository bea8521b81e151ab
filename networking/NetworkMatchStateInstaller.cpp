/*
 * Decides whether the active scene is an online match and, if so, puts its manager under the relay
 * and makes sure a bridge exists. All conditions are tested before anything is changed, so a
 * refused call leaves the scene as it was.
 */
#include "networking/NetworkMatchStateInstaller.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "match/MatchManager.h"
#include "networking/NetworkMatchStateBridge.h"

namespace Zor::Networking {

bool NetworkMatchStateInstaller::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return false;
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) return false;
  engine::Ref<BattleRoyale::MatchManager> instance = BattleRoyale::MatchManager::Instance();
  BattleRoyale::MatchManager* manager =
      instance ? instance.get() : engine::FindObjectOfType<BattleRoyale::MatchManager>();
  if (!manager) return false;
  // Done here as well as in the bridge, because a bridge that has already subscribed no longer
  // looks for managers.
  manager->SetNetworkAuthoritative(true);
  if (!engine::FindObjectOfType<NetworkMatchStateBridge>())
    engine::GameObject::Create(NetworkMatchStateBridge::kObjectName)->AddComponent<NetworkMatchStateBridge>();
  return true;
}

void NetworkMatchStateInstaller::InstallAfterSceneLoad() { EnsureInstalled(); }

}  // namespace Zor::Networking
