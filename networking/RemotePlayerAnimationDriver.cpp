/*
 * Chooses the animation of a remote player from what its proxy reports. Each Update smooths the
 * horizontal speed into the Speed parameter, compares health, knock and ground contact with the
 * previous frame, and turns changes into short hold times. ChooseState then picks one state by
 * priority, and SwitchTo cross-fades only when it differs from currentState. Configure resets that
 * memory, while TriggerShoot adds the one hold that comes from a call instead of from the proxy.
 */
#include "networking/RemotePlayerAnimationDriver.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Resources.h"
#include "networking/NetworkDropState.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Networking {

namespace {

constexpr float kHitHold = 0.22f;
constexpr float kRevivedHold = 0.55f;
constexpr float kShootHold = 0.2f;
constexpr float kJumpStartHold = 0.2f;
constexpr float kJumpLandHold = 0.28f;
constexpr float kHitThreshold = 0.01f;
constexpr std::string_view kSpeed = "Speed";
constexpr std::string_view kJumpLoop = "JumpLoop";

// Maps s linearly from one range to another and clamps at both ends; from and to must differ.
float Segment(float s, float from, float to, float low, float high) {
  return low + (high - low) * std::clamp((s - from) / (to - from), 0.0f, 1.0f);
}

}  // namespace

int RemotePlayerAnimationDriver::SpeedHash() {
  static const int hash = engine::Animator::StringToHash(kSpeed);
  return hash;
}

// Piecewise linear, with pieces that meet at 2.2 and 5.5 m/s so the blend does not jump. For
// example 3.85 m/s is halfway through the middle piece and gives 0.535; from 7.2 m/s up the result
// is 1.
float RemotePlayerAnimationDriver::NormalizedSpeed(float s) {
  if (s <= 0.05f) return 0.0f;
  if (s <= 2.2f) return Segment(s, 0.0f, 2.2f, 0.0f, 0.35f);
  if (s <= 5.5f) return Segment(s, 2.2f, 5.5f, 0.35f, 0.72f);
  return Segment(s, 5.5f, 7.2f, 0.72f, 1.0f);
}

void RemotePlayerAnimationDriver::Awake() {
  if (!proxy) proxy = GetComponent<RemotePlayerProxy>();
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
}

void RemotePlayerAnimationDriver::Configure(RemotePlayerProxy* source) {
  proxy = source ? source : GetComponent<RemotePlayerProxy>();
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
  if (engine::Animator* a = animator.get()) {
    if (!a->isInitialized()) {
      if (auto controller = engine::Resources::Load<engine::AnimatorController>(ControllerResource))
        a->SetRuntimeAnimatorController(std::move(controller));
    }
    a->SetEnabled(true);
    a->SetApplyRootMotion(false);
    a->SetCullingMode(engine::AnimatorCullingMode::CullUpdateTransforms);
  }
  ResetDetection();
}

// Takes the proxy's present values as the baseline, so the next Update does not mistake them for a
// hit, a revival or a landing. Clearing currentState lets the next state fade in even if it has
// the same name.
void RemotePlayerAnimationDriver::ResetDetection() {
  currentState.clear();
  speed01 = 0.0f;
  shootUntil = hitUntil = revivedUntil = jumpStartUntil = jumpLandUntil = 0.0f;
  lastHitAt = lastRevivedAt = lastJumpStartAt = lastJumpLandAt = lastJumpLoopAt = -1.0f;
  const RemotePlayerProxy* p = proxy.get();
  lastHealth = p ? p->Health() : 100.0f;
  wasKnocked = p && p->IsKnocked();
  wasGrounded = p ? p->IsGrounded() : true;
}

void RemotePlayerAnimationDriver::TriggerShoot() {
  const RemotePlayerProxy* p = proxy.get();
  if (!p || !p->IsAlive()) return;
  shootUntil = std::max(shootUntil, engine::Time::unscaledTime() + kShootHold);
  // Switches at once instead of waiting for Update, which may still replace it with a higher state
  // such as Reload. A shot during Shoot only extends the hold and does not restart the clip.
  SwitchTo("Shoot", 0.035f);
}

void RemotePlayerAnimationDriver::Update() {
  const RemotePlayerProxy* p = proxy.get();
  engine::Animator* a = animator.get();
  if (!p || !a || !a->enabled()) return;

  const engine::Vector3 v = p->LastEstimatedVelocity();
  const float target = NormalizedSpeed(std::sqrt(v.x * v.x + v.z * v.z));
  // Exponential smoothing that does not depend on frame rate: two frames of 1/60 s close the same
  // share of the gap as one of 1/30 s. The floor of 0.1 keeps the value moving when speedBlend is
  // zero or negative.
  const float blend =
      std::clamp(1.0f - std::exp(-std::max(speedBlend, 0.1f) * engine::Time::unscaledDeltaTime()), 0.0f, 1.0f);
  speed01 += (target - speed01) * blend;
  if (a->HasParameter(kSpeed)) a->SetFloat(SpeedHash(), speed01);

  const float now = engine::Time::unscaledTime();
  const bool grounded = p->IsGrounded();
  const bool knocked = p->IsKnocked();
  const bool alive = p->IsAlive();
  const float health = p->Health();
  // Health is compared frame to frame, so a drain of less than 0.01 per frame does not show as a
  // hit, nor does health lost while knocked.
  if (alive && !knocked && health < lastHealth - kHitThreshold) {
    hitUntil = now + kHitHold;
    lastHitAt = now;
  }
  lastHealth = health;
  if (!knocked && wasKnocked) {
    lastRevivedAt = now;
    revivedUntil = now + kRevivedHold;
  }
  wasKnocked = knocked;
  if (wasGrounded && !grounded) {
    lastJumpStartAt = now;
    jumpStartUntil = now + kJumpStartHold;
  } else if (grounded && !wasGrounded) {
    lastJumpLandAt = now;
    jumpLandUntil = now + kJumpLandHold;
  }
  wasGrounded = grounded;

  const auto [state, fade] = ChooseState(now, alive, knocked, grounded);
  SwitchTo(state, fade);
}

// The order of the tests is the priority. A hit during a reload shows Reload, and Hit follows only
// if the reload ends within its 0.22 s. The proxy must be set, which Update checks before calling.
std::pair<std::string_view, float> RemotePlayerAnimationDriver::ChooseState(float now, bool alive, bool knocked,
                                                                           bool grounded) const {
  const RemotePlayerProxy& p = *proxy.get();
  const int drop = p.DropState();
  if (!alive) return {"Death", 0.05f};
  if (knocked) return {"Downed", 0.05f};
  if (p.IsDriving()) return {"Driving", 0.07f};
  if (p.IsReloading()) return {"Reload", 0.05f};
  if (p.IsHealing()) return {"Heal", 0.07f};
  if (now < hitUntil) return {"Hit", 0.035f};
  if (now < revivedUntil) return {"Revived", 0.04f};
  if (now < shootUntil) return {"Shoot", 0.025f};
  // Tested before the jump states, so a falling or parachuting player does not show JumpStart on
  // leaving the ground.
  if (drop == static_cast<int>(NetworkDropState::Freefall) || drop == static_cast<int>(NetworkDropState::Parachute))
    return {kJumpLoop, 0.08f};
  if (now < jumpStartUntil) return {"JumpStart", 0.04f};
  if (!grounded) return {kJumpLoop, 0.06f};
  if (now < jumpLandUntil) return {"JumpLand", 0.04f};
  if (p.Stance() >= 2) return {"Prone", 0.08f};
  if (p.Stance() == 1) return {p.IsAiming() ? "AimCrouch" : "Crouch", 0.08f};
  return {p.IsAiming() ? "AimLocomotion" : "Locomotion", 0.08f};
}

void RemotePlayerAnimationDriver::SwitchTo(std::string_view state, float crossFade) {
  // Update calls this every frame, so without this return the same fade would restart each time
  // and the clip would not advance.
  if (state.empty() || state == currentState) return;
  currentState = std::string(state);
  if (state == kJumpLoop) lastJumpLoopAt = engine::Time::unscaledTime();
  engine::Animator* a = animator.get();
  if (!a || !a->isInitialized()) return;
  a->CrossFadeInFixedTime("Base Layer." + currentState, std::max(crossFade, 0.0f), 0);
}

}  // namespace Zor::Networking
