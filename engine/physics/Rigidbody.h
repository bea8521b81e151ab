#pragma once
// engine::Rigidbody: makes its object (with the non-trigger colliders on it and its children) a simulated body. The
// body is stepped in each fixed step (Time::fixedDeltaTime, 0.02 s by default) under the world gravity.
//
// Drag is applied by the engine, once per fixed step, before forces and gravity are integrated:
//     v = v * max(0, 1 - drag * dt)        w = w * max(0, 1 - angularDrag * dt)
// so any drag from 0 up is meaningful (a drag of 1 / dt or more stops the body in one step).
//
// Forces, impulses and velocity changes are gathered until the next physics step and act in it: a force added in
// FixedUpdate moves the body in the step that follows that FixedUpdate, and the velocity read in the same FixedUpdate
// is still the value before it.
//
// A dynamic body that stays nearly still (under kSleepSpeed m/s and kSleepTurnRate rad/s) for two seconds falls asleep:
// it rests exactly where it is, reads a zero velocity, keeps its contacts and is not simulated until something wakes
// it. It wakes on every call below that sets its velocity, adds a force, turns it, or changes its mass, gravity use or
// kinematic flag; when its transform is written from outside; when a collider on it is added, removed or changed;
// when a moving body or a character controller touches it; and when something it touches is removed, moved or reshaped,
// or stops colliding with it.
//
// Contacts use the physics library's default friction: 0.5 on every collider, combined by multiplication, so a body
// sliding on a surface meets a friction coefficient of 0.25 (a box sliding on flat ground loses about 2.45 m/s of speed
// per second under normal gravity). Restitution is 0: bodies do not bounce.
#include <optional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

namespace detail {
struct BodyEntry;
}

/// How AddForce interprets its vector.
enum class ForceMode {
  Force = 0,           ///< a force in newtons, applied over the step (divided by the mass)
  Impulse = 1,         ///< an impulse in newton-seconds, applied at once (divided by the mass)
  VelocityChange = 2,  ///< a velocity change in m/s, applied at once (mass-independent)
  Acceleration = 5     ///< an acceleration in m/s^2, applied over the step (mass-independent)
};

/// Interpolation of the rendered pose between steps (recorded for presentation; the simulation ignores it).
enum class RigidbodyInterpolation { None = 0, Interpolate = 1, Extrapolate = 2 };

/// How a body is kept from tunnelling through thin colliders.
enum class CollisionDetectionMode {
  Discrete = 0,              ///< contacts at the step's poses only
  Continuous = 1,            ///< swept against static colliders
  ContinuousDynamic = 2,     ///< swept against static colliders and other bodies
  ContinuousSpeculative = 3  ///< swept like the other continuous modes (a sphere inside the body's smallest extent)
};

class Rigidbody : public Component {
  ZOR_COMPONENT(Rigidbody)
  ZOR_DISALLOW_MULTIPLE()

 public:
  ~Rigidbody() override;

  /// Mass in kilograms (1 by default; values below 1e-7 are raised to it with a warning).
  float mass() const { return mass_; }
  void SetMass(float mass);
  /// Linear drag per second (0 by default; negative values are taken as 0). See the rule above.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  /// Angular drag per second (0.05 by default; negative values are taken as 0).
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  /// Whether world gravity acts on the body (true by default).
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool value);
  /// A kinematic body is moved only by its transform; it pushes dynamic bodies and reports triggers.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool value);

  /// Linear velocity in m/s (world space).
  Vector3 velocity() const { return velocity_; }
  void SetVelocity(const Vector3& velocity);
  /// Angular velocity in radians per second (world space).
  Vector3 angularVelocity() const { return angularVelocity_; }
  void SetAngularVelocity(const Vector3& velocity);

  /// Adds a force (see ForceMode) that acts in the next physics step. Ignored on a kinematic body.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  /// Turns the body to `rotation` in the next physics step (a kinematic body carries what it pushes along).
  void MoveRotation(const Quaternion& rotation);

  /// Whether the body is asleep (see above); a kinematic body never sleeps.
  bool IsSleeping() const { return sleeping_; }
  /// Wakes the body for the next physics step (it falls asleep again once it has rested long enough).
  void WakeUp();

  /// Speeds under which a body counts as still (see above).
  static constexpr float kSleepSpeed = 0.1f;
  static constexpr float kSleepTurnRate = 0.1f;

  /// The body's pose (its transform's world pose).
  Vector3 position() const;
  Quaternion rotation() const;

  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation value) { interpolation_ = value; }
  CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);

  ZOR_FIELDS(mass_, drag_, angularDrag_, useGravity_, isKinematic_, interpolation_, collisionDetectionMode_)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  void SettingsChanged();

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;

  Vector3 velocity_ = Vector3::zero();
  Vector3 angularVelocity_ = Vector3::zero();
  // Gathered until the next step: accelerations (force / mass + acceleration) and velocity changes.
  Vector3 pendingAcceleration_ = Vector3::zero();
  Vector3 pendingVelocityChange_ = Vector3::zero();
  std::optional<Quaternion> pendingRotation_;
  bool sleeping_ = false;       // as the last step left it (cleared at once by anything that wakes it)
  bool wakeRequested_ = false;  // taken by the next step
  detail::BodyEntry* entry_ = nullptr;
};

}  // namespace engine
