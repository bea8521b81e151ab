#pragma once
// engine::RaycastHit: one hit of a ray or shape cast. The pointers are valid for the frame of the query; hold an
// engine::Ref to keep one across frames.
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
  /// World-space point of impact (zero for a shape cast that started inside the collider).
  Vector3 point;
  /// World-space surface normal at the point, facing the caster (for a cast that started inside: the opposite of
  /// the cast direction).
  Vector3 normal;
  /// Distance along the cast from its origin to the impact (0 for a cast that started inside).
  float distance = 0.0f;
  /// The collider hit.
  Collider* collider = nullptr;
  /// The hit collider's attached rigid body, or nullptr.
  Rigidbody* rigidbody = nullptr;
  /// The transform of the rigid body when there is one, else of the collider.
  Transform* transform = nullptr;
};

}  // namespace engine
