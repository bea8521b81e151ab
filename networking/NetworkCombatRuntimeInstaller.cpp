/*
 * Finds the local participant of an online match and gives it a combat bridge. Repeated calls are
 * fine, because a bridge already present is kept and still counts as success.
 */
#include "networking/NetworkCombatRuntimeInstaller.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/core/Engine.h"
#include "engine/text/Text.h"
#include "match/MatchParticipant.h"
#include "networking/NetworkCombatRuntimeBridge.h"

namespace Zor::Networking {

bool NetworkCombatRuntimeInstaller::EnsureInstalled() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!scene.isValid() || !engine::EqualsIgnoreCase(scene.name(), "Match")) return false;
  // Must pass before the bridge is added, since the bridge's Awake copies the signed-in user id
  // into the player's identity.
  if (!Backend::SupabaseSession::IsSignedIn() || !Backend::MatchRoomState::HasMatch()) return false;
  for (BattleRoyale::MatchParticipant* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
    // The search ends at the first local participant, so at most one object gets a bridge per
    // call.
    if (!participant->IsLocalPlayer()) continue;
    engine::GameObject* owner = participant->gameObject();
    if (!owner->GetComponent<NetworkCombatRuntimeBridge>()) owner->AddComponent<NetworkCombatRuntimeBridge>();
    return true;
  }
  return false;
}

void NetworkCombatRuntimeInstaller::InstallAfterSceneLoad() { EnsureInstalled(); }

}  // namespace Zor::Networking
