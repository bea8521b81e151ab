#pragma once
// MobileInputBridge: the one persistent record of the frame's touch input. The on-screen controls write it during the
// frame's input processing (before Update), the local player's gameplay adapter reads it in Update, and after every
// frame's late update (at the end of the frame) the per-frame values are cleared: the look vector and the ten pressed
// flags. The move vector and the seven held flags keep their value until written again or reset. Every write goes
// through the operations below; a non-finite move or look value is dropped. Main thread only.
#include "engine/core/Engine.h"
#include "engine/math/Vector2.h"

namespace Zor::Input {

class MobileInputBridge : public engine::Behaviour {
  ZOR_COMPONENT(MobileInputBridge)
 public:
  /// The registered bridge, or empty (also when there is no application).
  static engine::Ref<MobileInputBridge> Instance();

  // Held values.
  /// The stick, length at most 1.
  const engine::Vector2& Move() const { return move_; }
  bool FireHeld() const { return fireHeld_; }
  bool AimHeld() const { return aimHeld_; }
  bool SprintHeld() const { return sprintHeld_; }
  bool InteractHeld() const { return interactHeld_; }
  bool ThrowHeld() const { return throwHeld_; }
  bool LeanLeftHeld() const { return leanLeftHeld_; }
  bool LeanRightHeld() const { return leanRightHeld_; }
  // Per-frame values.
  /// The look drag accumulated this frame (look units).
  const engine::Vector2& Look() const { return look_; }
  bool JumpPressed() const { return jumpPressed_; }
  bool InteractPressed() const { return interactPressed_; }
  bool SwitchWeaponPressed() const { return switchWeaponPressed_; }
  bool ReloadPressed() const { return reloadPressed_; }
  bool HealPressed() const { return healPressed_; }
  bool FireModePressed() const { return fireModePressed_; }
  bool CrouchPressed() const { return crouchPressed_; }
  bool PronePressed() const { return pronePressed_; }
  bool ThrowableCyclePressed() const { return throwableCyclePressed_; }
  bool ShoulderSwapPressed() const { return shoulderSwapPressed_; }

  /// Move and look become zero and every flag false.
  void ResetAll();
  /// Stores the stick, scaled to length 1 when longer; a non-finite value is dropped.
  void SetMove(const engine::Vector2& value);
  /// Adds to this frame's look; a non-finite delta is dropped.
  void AddLook(const engine::Vector2& delta);
  void SetFire(bool value) { fireHeld_ = value; }
  void SetAim(bool value) { aimHeld_ = value; }
  void SetSprint(bool value) { sprintHeld_ = value; }
  void SetInteract(bool value) { interactHeld_ = value; }
  void SetThrow(bool value) { throwHeld_ = value; }
  void SetLeanLeft(bool value) { leanLeftHeld_ = value; }
  void SetLeanRight(bool value) { leanRightHeld_ = value; }
  void PressJump() { jumpPressed_ = true; }
  void PressInteract() { interactPressed_ = true; }
  void PressSwitchWeapon() { switchWeaponPressed_ = true; }
  void PressReload() { reloadPressed_ = true; }
  void PressHeal() { healPressed_ = true; }
  void PressFireMode() { fireModePressed_ = true; }
  void PressCrouch() { crouchPressed_ = true; }
  void PressProne() { pronePressed_ = true; }
  void PressThrowableCycle() { throwableCyclePressed_ = true; }
  void PressShoulderSwap() { shoulderSwapPressed_ = true; }

  /// The first bridge registers itself, survives scene changes, resets and clears its per-frame values at the end
  /// of every frame; a later one destroys its own object.
  void Awake() override;
  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  void ClearFrame();

  int endOfFrameHook_ = 0;
  engine::Vector2 move_;
  engine::Vector2 look_;
  bool fireHeld_ = false;
  bool aimHeld_ = false;
  bool sprintHeld_ = false;
  bool jumpPressed_ = false;
  bool interactPressed_ = false;
  bool interactHeld_ = false;
  bool switchWeaponPressed_ = false;
  bool reloadPressed_ = false;
  bool healPressed_ = false;
  bool fireModePressed_ = false;
  bool crouchPressed_ = false;
  bool pronePressed_ = false;
  bool throwHeld_ = false;
  bool throwableCyclePressed_ = false;
  bool shoulderSwapPressed_ = false;
  bool leanLeftHeld_ = false;
  bool leanRightHeld_ = false;
};

}  // namespace Zor::Input
