/*
 * Turns stored driver input into accelerations, a rotation and a speed limit on one rigid body.
 * The setters only record values; FixedUpdate applies them, and only while a driver is present. It
 * samples the velocity once at the start, and drive, steering, grip, downforce and the cap all
 * work from that sample. Without a body the step does nothing.
 */
#include "player/SimpleVehicleController.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Zor::Vehicles {

using engine::Mathf;
using engine::Vector3;

namespace {

constexpr float kAngularDamping = 1.15f;
constexpr float kThrottleDeadZone = 0.01f;
// Speed at which steering reaches its full effect, and the reverse speed beyond which it is inverted.
constexpr float kFullSteeringSpeed = 2.2f;
constexpr float kReverseSteeringSpeed = 0.4f;

// The finite check comes before the clamp, so an infinite value becomes 0 and not full throttle or
// full lock.
float Input(float value) { return std::isfinite(value) ? Mathf::Clamp(value, -1.0f, 1.0f) : 0.0f; }
// Besides enforcing the minimum, this keeps forwardCap above zero, which the steering rate divides
// by.
float AtLeastOne(float value) { return Mathf::Max(value, 1.0f); }

}  // namespace

float SimpleVehicleController::Speed() const {
  const auto* b = body.get();
  return b ? b->velocity().magnitude() : 0.0f;
}

float SimpleVehicleController::ForwardSpeed() const {
  const auto* b = body.get();
  return b ? Vector3::Dot(b->velocity(), transform()->forward()) : 0.0f;
}

void SimpleVehicleController::SetDriverPresent(bool present) {
  driverPresent_ = present;
  if (!present) {
    throttle_ = 0.0f;
    steering_ = 0.0f;
    braking_ = false;
  }
}

void SimpleVehicleController::SetInput(float throttleInput, float steeringInput, bool brake) {
  throttle_ = Input(throttleInput);
  steering_ = Input(steeringInput);
  braking_ = brake;
}

void SimpleVehicleController::Awake() {
  // A body that is already assigned is kept; the lookup only fills an empty reference.
  if (!body) body = GetComponent<engine::Rigidbody>();
  auto* b = body.get();
  if (!b) return;
  b->SetDrag(Mathf::Clamp(normalDamping, 0.0f, 2.0f));
  b->SetAngularDrag(kAngularDamping);
  b->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
  b->SetCollisionDetectionMode(engine::CollisionDetectionMode::ContinuousSpeculative);
}

void SimpleVehicleController::FixedUpdate() {
  auto* b = body.get();
  if (!b) return;
  const float coastDamping = Mathf::Clamp(normalDamping, 0.0f, 2.0f);
  if (!driverPresent_) {
    // Written on each step without a driver because the last driven step may have left the higher
    // braking drag on the body.
    b->SetDrag(coastDamping);
    return;
  }
  const float t = engine::Time::fixedDeltaTime();
  const engine::Transform* self = transform();
  const Vector3 velocity = b->velocity();
  // In the vehicle's own axes z is forward speed and x is sideways slip.
  const Vector3 local = self->InverseTransformDirection(velocity);
  const float f = local.z;
  const float s = Mathf::Abs(f);
  const float forwardCap = AtLeastOne(maxSpeed);
  const float reverseCap = AtLeastOne(maxReverseSpeed);

  // Drive: below the cap in the direction of travel, or always against the motion (it then acts as a brake).
  if (!braking_ && Mathf::Abs(throttle_) > kThrottleDeadZone) {
    const bool forwardThrottle = throttle_ >= 0.0f;
    const float a = forwardThrottle ? AtLeastOne(acceleration) : AtLeastOne(reverseAcceleration);
    const float limit = forwardThrottle ? forwardCap : reverseCap;
    // The second test lets throttle oppose the motion above the cap. At 31 m/s forward with
    // throttle -1, the speed exceeds the reverse cap of 11, yet the directions differ, so -13
    // m/s^2 still acts and takes off 0.26 m/s in a 0.02 s step.
    if (s < limit || forwardThrottle != (f >= 0.0f)) {
      b->AddForce(self->forward() * (a * throttle_), engine::ForceMode::Acceleration);
    }
  }

  // Steering: none at standstill, full from 2.2 m/s, inverted while reversing.
  const float rate = Mathf::Lerp(AtLeastOne(lowSpeedSteering), AtLeastOne(highSpeedSteering), s / forwardCap);
  // At 1.1 m/s, full steering and default tuning, the rate is about 90 degrees/s and the ramp 0.5,
  // so a 0.02 s step turns about 0.9 degrees.
  float turn = t * steering_ * rate * Mathf::Min(s / kFullSteeringSpeed, 1.0f);
  // The margin below zero keeps steering from flipping back and forth when the speed hovers around
  // standstill.
  if (f < -kReverseSteeringSpeed) turn = -turn;
  // Multiplying on the right applies the turn about the vehicle's own up axis, also on a slope.
  b->MoveRotation(b->rotation() * engine::Quaternion::AngleAxis(turn, Vector3::up()));

  // Lateral grip and downforce.
  b->AddForce(self->right() * (-local.x * Mathf::Clamp(lateralGrip, 0.0f, 20.0f)), engine::ForceMode::Acceleration);
  b->AddForce(self->up() * (-velocity.magnitude() * Mathf::Clamp(downforce, 0.0f, 2.0f)),
              engine::ForceMode::Acceleration);

  b->SetDrag(braking_ ? Mathf::Clamp(brakeDamping, 0.0f, 10.0f) : coastDamping);

  // Speed cap on the horizontal part only.
  const float cap = f < 0.0f ? reverseCap : forwardCap;
  // Leaving y out means that falling is not slowed by the cap. With a cap of 31, (30, 0, 30) has
  // length 42.4 and is scaled to about 21.9 on each axis, keeping its direction.
  Vector3 horizontal(velocity.x, 0.0f, velocity.z);
  if (horizontal.magnitude() > cap) {
    horizontal = horizontal.normalized() * cap;
    b->SetVelocity(Vector3(horizontal.x, velocity.y, horizontal.z));
  }
}

}  // namespace Zor::Vehicles
