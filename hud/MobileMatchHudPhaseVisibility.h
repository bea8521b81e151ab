#pragma once
// MobileMatchHudPhaseVisibility: hides the touch controls that cannot be used during the drop. Aboard the plane only
// JUMP shows (the stick too is hidden); under an active parachute the stick returns for steering while the thirteen
// combat buttons stay hidden; otherwise everything shows. JUMP always shows; GRENADE and TYPE are left as they are.
// Buttons are touched only when the drop state changes. Sits on the "MobileCombatHUD" canvas.
#include <optional>
#include <string_view>

#include "engine/core/Engine.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"

namespace Zor::Hud {

class MobileMatchHudPhaseVisibility : public engine::Behaviour {
  ZOR_COMPONENT(MobileMatchHudPhaseVisibility)
 public:
  /// The buttons hidden aboard and under the parachute.
  static constexpr std::string_view kCombatButtons[] = {"Sprint", "Fire",   "Aim",    "Reload",   "Heal",
                                                        "Interact", "Crouch", "Prone", "Switch",  "FireMode",
                                                        "Shoulder", "LeanLeft", "LeanRight"};

  /// Takes the participant's plane seat and parachute (none without a participant) and applies at once.
  void Configure(BattleRoyale::MatchParticipant* participant);
  /// Shows or hides the child of root named `childName` (only when its state differs).
  void Set(std::string_view childName, bool visible);
  /// Applies the state (always when `force`, else only when it changed).
  void Refresh(bool force);

  void Awake() override;
  void Update() override;

  engine::Ref<BattleRoyale::DropPlanePassenger> passenger;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  engine::Ref<engine::Transform> root;

  ZOR_FIELDS(passenger, parachute, root)

 private:
  std::optional<bool> lastDropOnly;
  std::optional<bool> lastParachute;
};

}  // namespace Zor::Hud
