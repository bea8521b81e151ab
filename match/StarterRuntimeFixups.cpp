/*
 * Finds the first participant that reports itself local and adds to its object whichever gameplay
 * components it lacks, then does the same with a progress reporter on the match manager's object.
 * Everything hangs on that participant: without one, the manager is not touched either. A lookup
 * guards each addition, so a repeated call adds nothing.
 */
#include "match/StarterRuntimeFixups.h"

#include "backend/MatchProgressReporter.h"
#include "engine/core/Engine.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/SafeZoneDamageApplier.h"
#include "match/StarterInteractInput.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerReviveInteractor.h"
#include "player/StarterThirdPersonRig.h"
#include "player/StarterVehicleInput.h"

namespace Zor::Core {

namespace {
template <class T>
void AddWhenMissing(engine::GameObject* go) {
  // The lookup covers this object only, so the same component elsewhere in the scene does not stop
  // the addition.
  if (!go->GetComponent<T>()) go->AddComponent<T>();
}
}  // namespace

void StarterRuntimeFixups::Apply() {
  BattleRoyale::MatchParticipant* local = nullptr;
  for (auto* participant : engine::FindObjectsOfType<BattleRoyale::MatchParticipant>()) {
    if (participant && participant->IsLocalPlayer()) {
      local = participant;
      break;
    }
  }
  if (!local) return;
  engine::GameObject* go = local->gameObject();
  AddWhenMissing<Player::PlayerDamageable>(go);
  AddWhenMissing<Player::PlayerEquipment>(go);
  AddWhenMissing<Player::PlayerKnockState>(go);
  AddWhenMissing<Player::PlayerReviveInteractor>(go);
  AddWhenMissing<Player::StarterThirdPersonRig>(go);
  AddWhenMissing<BattleRoyale::SafeZoneDamageApplier>(go);
  AddWhenMissing<Vehicles::StarterVehicleInput>(go);
  AddWhenMissing<StarterInteractInput>(go);

  if (auto* manager = engine::FindObjectOfType<BattleRoyale::MatchManager>()) {
    AddWhenMissing<Backend::MatchProgressReporter>(manager->gameObject());
  }
}

}  // namespace Zor::Core
