#pragma once
// engine::ControllerColliderHit: what OnControllerColliderHit receives when a CharacterController's Move touches a
// collider. The pointers are valid during the callback only.
#include "engine/math/Vector3.h"

namespace engine {

class CharacterController;
class Collider;
class GameObject;
class Rigidbody;
class Transform;

class ControllerColliderHit {
 public:
  /// The moving controller.
  CharacterController* controller = nullptr;
  /// The collider it touched.
  Collider* collider = nullptr;
  /// The touched collider's attached rigid body, or nullptr.
  Rigidbody* rigidbody = nullptr;
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  /// World-space contact point.
  Vector3 point;
  /// Surface normal at the point, facing the controller.
  Vector3 normal;
  /// Direction of the pass of the move that touched (unit).
  Vector3 moveDirection;
  /// Length of that pass.
  float moveLength = 0.0f;
};

}  // namespace engine
