/*
 * Stores touch input between the controls' writes and the player's read. Awake claims the single
 * instance and hooks ClearFrame to the end of each frame, and OnDestroy undoes both. Non-finite
 * input is dropped because one NaN added to the look would spoil the rest of that frame's sum.
 */
#include "player/MobileInputBridge.h"

#include <cmath>

#include "engine/core/Singleton.h"

namespace Zor::Input {
namespace {

bool Finite(const engine::Vector2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

engine::Ref<MobileInputBridge> MobileInputBridge::Instance() { return engine::Singleton<MobileInputBridge>::Get(); }

void MobileInputBridge::Awake() {
  // A duplicate leaves before adding a hook, so its endOfFrameHook_ stays 0 and OnDestroy has none
  // to remove.
  if (!engine::Singleton<MobileInputBridge>::ClaimPersistent(this)) return;
  ResetAll();
  if (auto* app = engine::Application::Current()) {
    // The hook checks this reference on each call and does nothing once the bridge is gone.
    engine::Ref<MobileInputBridge> self(this);
    endOfFrameHook_ = app->AddFrameHook(engine::FramePhase::EndOfFrame, [self] {
      if (MobileInputBridge* bridge = self.get()) bridge->ClearFrame();
    });
  }
}

void MobileInputBridge::OnDestroy() {
  if (endOfFrameHook_ != 0) {
    if (auto* app = engine::Application::Current()) app->RemoveFrameHook(endOfFrameHook_);
    endOfFrameHook_ = 0;
  }
  engine::Singleton<MobileInputBridge>::Release(this);
}

void MobileInputBridge::ResetAll() {
  move_ = engine::Vector2::zero();
  fireHeld_ = aimHeld_ = sprintHeld_ = interactHeld_ = throwHeld_ = leanLeftHeld_ = leanRightHeld_ = false;
  ClearFrame();
}

void MobileInputBridge::ClearFrame() {
  look_ = engine::Vector2::zero();
  jumpPressed_ = interactPressed_ = throwableCyclePressed_ = shoulderSwapPressed_ = switchWeaponPressed_ = false;
  reloadPressed_ = healPressed_ = fireModePressed_ = crouchPressed_ = pronePressed_ = false;
}

void MobileInputBridge::SetMove(const engine::Vector2& value) {
  if (!Finite(value)) return;
  // Only longer vectors are scaled: (3, 4) becomes (0.6, 0.8), while (0.3, 0.4) keeps its partial
  // deflection.
  move_ = value.sqrMagnitude() > 1.0f ? value.normalized() : value;
}

void MobileInputBridge::AddLook(const engine::Vector2& delta) {
  if (!Finite(delta)) return;
  look_ += delta;
}

}  // namespace Zor::Input
