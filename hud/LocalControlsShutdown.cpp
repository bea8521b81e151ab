/*
 * Turns off a player's controls from the participant down, then hides the touch canvas, then
 * resets the inputs held on the bridge. It sets states rather than toggling them, so applying it
 * at elimination and again when the results appear gives the same outcome.
 */
#include "hud/LocalControlsShutdown.h"

#include "engine/core/Engine.h"
#include "hud/HudCanvasBuilder.h"
#include "hud/MobileMatchControlsInstaller.h"
#include "match/MatchParticipant.h"
#include "player/MobileGameplayAdapter.h"
#include "player/MobileInputBridge.h"
#include "player/StarterCombatInput.h"
#include "player/StarterThirdPersonRig.h"
#include "player/StarterVehicleInput.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Hud {
namespace {

// Handles one component of the type; a type that is not there is passed over.
template <class T>
void DisableBelow(BattleRoyale::MatchParticipant* local) {
  if (T* component = local->GetComponentInChildren<T>(true)) component->SetEnabled(false);
}

}  // namespace

void LocalControlsShutdown::Apply(BattleRoyale::MatchParticipant* local) {
  if (local) {
    DisableBelow<Combat::StarterCombatInput>(local);
    DisableBelow<Player::StarterThirdPersonRig>(local);
    DisableBelow<Vehicles::StarterVehicleInput>(local);
    DisableBelow<Input::MobileGameplayAdapter>(local);
    DisableBelow<Player::ThirdPersonMotor>(local);
  }
  HudCanvasBuilder::SetShown(engine::GameObject::Find(MobileMatchControlsInstaller::kCanvasName), false);
  // Also runs without a participant, so that no held touch stays on the bridge.
  if (auto bridge = Input::MobileInputBridge::Instance()) bridge->ResetAll();
}

}  // namespace Zor::Hud
