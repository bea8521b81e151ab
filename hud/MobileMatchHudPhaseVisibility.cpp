/*
 * Derives two drop-phase flags from the participant's components and switches HUD children on or
 * off by name. Configure fetches the components and forces a pass, while Update polls each frame
 * and goes through only when a flag has moved.
 */
#include "hud/MobileMatchHudPhaseVisibility.h"

#include <string>

namespace Zor::Hud {

void MobileMatchHudPhaseVisibility::Awake() {
  if (!root) root = transform();
}

void MobileMatchHudPhaseVisibility::Configure(BattleRoyale::MatchParticipant* participant) {
  passenger = participant ? participant->GetComponent<BattleRoyale::DropPlanePassenger>() : nullptr;
  parachute = participant ? participant->GetComponent<BattleRoyale::ParachuteController>() : nullptr;
  Refresh(true);
}

void MobileMatchHudPhaseVisibility::Set(std::string_view childName, bool visible) {
  engine::Transform* r = root.get();
  engine::Transform* child = r ? r->Find(std::string(childName)) : nullptr;
  if (child && child->gameObject()->activeSelf() != visible) child->gameObject()->SetActive(visible);
}

void MobileMatchHudPhaseVisibility::Refresh(bool force) {
  BattleRoyale::DropPlanePassenger* seat = passenger.get();
  BattleRoyale::ParachuteController* chute = parachute.get();
  const bool dropOnly = seat && seat->IsAboard();
  // The plane wins over the parachute, so the two flags are never both true.
  const bool underParachute = !dropOnly && chute && chute->IsActive();
  // Both optionals start empty and an empty one equals neither true nor false, so the first
  // unforced call also passes.
  if (!force && lastDropOnly == dropOnly && lastParachute == underParachute) return;
  lastDropOnly = dropOnly;
  lastParachute = underParachute;
  Set("MoveJoystick", !dropOnly);
  for (std::string_view name : kCombatButtons) Set(name, !dropOnly && !underParachute);
  Set("Jump", true);
}

void MobileMatchHudPhaseVisibility::Update() { Refresh(false); }

}  // namespace Zor::Hud
