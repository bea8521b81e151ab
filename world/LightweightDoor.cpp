/*
 * Each frame moves the hinge's local rotation a bounded angle towards one of two targets. Awake
 * has to run first, since it derives both targets from the authored pose; after that Update looks
 * just at the open flag, which is why a turn can reverse anywhere.
 */
#include "world/LightweightDoor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

namespace Zor::World {

namespace {
// Rotations whose absolute dot product exceeds this are the same rotation.
constexpr float kSameRotationDot = 0.999999f;
}  // namespace

void LightweightDoor::Awake() {
  engine::Transform* t = transform();
  closedRotation_ = t->localRotation();
  openRotation_ = closedRotation_ * engine::Quaternion::AngleAxis(openAngle, engine::Vector3::up());
  open_ = startsOpen;
  if (open_) t->SetLocalRotation(openRotation_);
}

void LightweightDoor::Update() {
  engine::Transform* t = transform();
  const engine::Quaternion target = open_ ? openRotation_ : closedRotation_;
  const engine::Quaternion current = t->localRotation();
  // Dot is taken as an absolute value because a quaternion and its negation describe the same
  // rotation.
  if (std::fabs(engine::Quaternion::Dot(current, target)) > kSameRotationDot) {
    t->SetLocalRotation(target);
    return;
  }
  const float theta = engine::Quaternion::Angle(current, target);
  if (theta <= 0.0f) {
    t->SetLocalRotation(target);
    return;
  }
  // At 260 degrees per second a 1/60 s frame covers 4.33 degrees; with 4 degrees left the fraction
  // is capped at 1, so the door cannot overshoot.
  const float fraction = std::min(1.0f, speed * engine::Time::deltaTime() / theta);
  t->SetLocalRotation(engine::Quaternion::Slerp(current, target, fraction));
}

}  // namespace Zor::World
