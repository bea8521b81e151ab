#pragma once
// engine::Primitive: a game object with a built-in shape's mesh, renderer and collider.
#include <string>

#include "engine/physics/PrimitiveType.h"

namespace engine {

class GameObject;

class Primitive {
 public:
  /// Creates an object named after the shape ("Cube", "Sphere", ...) with its mesh renderer and its collider.
  static GameObject* Create(PrimitiveType type);
  /// The shape's name.
  static std::string Name(PrimitiveType type);
};

}  // namespace engine
