#pragma once
// engine::Collision and engine::ContactPoint: what OnCollisionEnter / Stay / Exit receive. The pointers are valid
// during the callback only.
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

/// One point where two colliders touch.
struct ContactPoint {
  /// World-space contact point (midway between the two surfaces).
  Vector3 point;
  /// Unit normal pointing from the other collider towards this one.
  Vector3 normal;
  /// Signed distance between the surfaces at the point (negative when they overlap).
  float separation = 0.0f;
  /// The receiver's collider.
  Collider* thisCollider = nullptr;
  /// The other collider.
  Collider* otherCollider = nullptr;
};

/// A contact between the receiver and another collider, as seen by the receiver.
class Collision {
 public:
  /// The other collider.
  Collider* collider = nullptr;
  /// The other collider's attached rigid body, or nullptr.
  Rigidbody* rigidbody = nullptr;
  /// The transform of the other rigid body when there is one, else of the other collider.
  Transform* transform = nullptr;
  /// The other collider's game object.
  GameObject* gameObject = nullptr;
  /// The other object's velocity minus the receiver's, both taken before the solver of this step (so, for a body
  /// landing on the ground, it points up with the landing speed). Zero on exit.
  Vector3 relativeVelocity;
  /// The contact points of this step (empty on exit).
  std::vector<ContactPoint> contacts;

  int contactCount() const { return static_cast<int>(contacts.size()); }
  /// Contact `index`; a default contact point when out of range.
  ContactPoint GetContact(int index) const {
    return index >= 0 && index < contactCount() ? contacts[static_cast<std::size_t>(index)] : ContactPoint{};
  }
};

}  // namespace engine
