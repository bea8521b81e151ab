/*
 * Turns the movement of a transform into the animator's "Speed" value. Each Update measures planar
 * speed from the last position, maps it in two straight pieces through walking and running speed,
 * and smooths the result. Awake and OnEnable fill in missing references before Restart reads the
 * source's position.
 */
#include "presentation/characters/QamCharacterLocomotionDriver.h"

#include <algorithm>

#include "presentation/common/PresentationMath.h"

namespace Zor::BattleRoyale {

void QamCharacterLocomotionDriver::Awake() {
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
  if (!motionSource) motionSource = transform()->parent() ? transform()->parent() : transform();
}

void QamCharacterLocomotionDriver::OnEnable() {
  if (!motionSource) motionSource = transform();
  Restart();
}

void QamCharacterLocomotionDriver::Configure(engine::Animator* target, engine::Transform* source) {
  animator = target;
  motionSource = source ? source : transform();
  Restart();
}

// Needs a motion source, which both callers make sure of. Taking the position anew keeps movement
// made while disabled from counting as one frame's speed.
void QamCharacterLocomotionDriver::Restart() {
  lastPosition_ = motionSource->position();
  initialized_ = true;
  smoothedSpeed_ = 0.0f;
}

void QamCharacterLocomotionDriver::Update() {
  if (!animator || !animator->isActiveAndEnabled() || !motionSource) return;
  if (!initialized_) {
    lastPosition_ = motionSource->position();
    initialized_ = true;
    return;
  }
  using engine::Mathf;
  // The floor keeps the division below valid when frame time is 0.
  const float dt = std::max(engine::Time::deltaTime(), 0.0001f);
  const engine::Vector3 position = motionSource->position();
  const float v = Presentation::PlanarDistance(position, lastPosition_) / dt;
  lastPosition_ = position;
  const float walk = walkMetersPerSecond;
  float target = 0.0f;
  if (v <= 0.05f) {
    target = 0.0f;
  } else if (v <= walk) {
    target = 0.45f * Mathf::Clamp01(v / std::max(walk, 0.01f));
  } else {
    // Kept above walk so the divisor stays positive. With 2.2 and 6.2, a speed of 4.2 gives 0.45 +
    // 0.55 x 0.5 = 0.725.
    const float run = std::max(runMetersPerSecond, walk + 0.01f);
    target = 0.45f + 0.55f * Mathf::Clamp01((v - walk) / (run - walk));
  }
  smoothedSpeed_ +=
      (Mathf::Clamp01(target) - smoothedSpeed_) * Presentation::SmoothingFraction(std::max(smoothing, 0.01f), dt);
  static const int kSpeedHash = engine::Animator::StringToHash("Speed");
  animator->SetFloat(kSpeedHash, smoothedSpeed_);
}

}  // namespace Zor::BattleRoyale
