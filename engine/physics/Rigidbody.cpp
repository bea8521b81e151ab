/*
 * Keeps a body's settings and gathers what callers ask of it until the physics world takes it in a
 * step. Enabling and disabling the component enters it into the world and removes it. Setters that
 * can disturb a resting body wake it, and changes of mass, kinematic flag or collision mode are
 * also passed on to the world while the body has an entry there.
 */
#include "engine/physics/Rigidbody.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
constexpr float kMinMass = 1e-7f;

// A NaN fails the comparison and becomes 0 too.
float NonNegative(float v) { return v >= 0.0f ? v : 0.0f; }
}  // namespace

Rigidbody::~Rigidbody() {
  if (entry_) {
    // Find, unlike Get in OnEnable, is checked for null, so destruction copes with there being no
    // world.
    if (auto* world = PhysicsWorld::Find()) world->RemoveBody(*this);
  }
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(*this); }

void Rigidbody::OnDisable() {
  if (auto* world = PhysicsWorld::Find()) world->RemoveBody(*this);
}

void Rigidbody::SettingsChanged() {
  if (!entry_) return;
  if (auto* world = PhysicsWorld::Find()) world->BodyChanged(*this);
}

void Rigidbody::SetMass(float mass) {
  // Negated so that a NaN mass is raised as well.
  if (!(mass >= kMinMass)) {
    Log::Warning(
        fmt::format("Rigidbody '{}': mass {} raised to {}.", gameObject() ? gameObject()->name() : "", mass, kMinMass),
        this);
    mass = kMinMass;
  }
  mass_ = mass;
  WakeUp();
  SettingsChanged();
}

void Rigidbody::SetDrag(float drag) { drag_ = NonNegative(drag); }
void Rigidbody::SetAngularDrag(float drag) { angularDrag_ = NonNegative(drag); }
void Rigidbody::SetUseGravity(bool value) {
  useGravity_ = value;
  WakeUp();
}

void Rigidbody::WakeUp() {
  sleeping_ = false;
  wakeRequested_ = true;
}

void Rigidbody::SetIsKinematic(bool value) {
  // Setting the same value again must not wake a sleeping body.
  if (isKinematic_ == value) return;
  isKinematic_ = value;
  WakeUp();
  SettingsChanged();
}

void Rigidbody::SetVelocity(const Vector3& velocity) {
  velocity_ = velocity;
  WakeUp();
}

void Rigidbody::SetAngularVelocity(const Vector3& velocity) {
  angularVelocity_ = velocity;
  WakeUp();
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (isKinematic_) return;
  if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) {
    Log::Warning("Rigidbody.AddForce: ignored a force that is not finite.", this);
    return;
  }
  WakeUp();
  switch (mode) {
    case ForceMode::Force:
      // The mass is applied now, so a later SetMass does not rescale what is already gathered.
      pendingAcceleration_ += force / mass_;
      break;
    case ForceMode::Acceleration:
      pendingAcceleration_ += force;
      break;
    case ForceMode::Impulse:
      pendingVelocityChange_ += force / mass_;
      break;
    case ForceMode::VelocityChange:
      pendingVelocityChange_ += force;
      break;
  }
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  // A second call before the step replaces the first; rotations are not summed as forces are.
  pendingRotation_ = rotation.normalized();
  WakeUp();
}

Vector3 Rigidbody::position() const { return transform()->position(); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  collisionDetectionMode_ = mode;
  WakeUp();
  SettingsChanged();
}

}  // namespace engine
