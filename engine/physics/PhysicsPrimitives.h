#pragma once
// engine::PhysicsPrimitives: the colliders of the engine's built-in shapes (the render module builds their meshes).
#include <memory>

#include "engine/physics/PhysicsMeshData.h"
#include "engine/physics/PrimitiveType.h"

namespace engine {

class Collider;
class GameObject;

class PhysicsPrimitives {
 public:
  /// Adds the primitive's collider to `object` and returns it (nullptr for a missing or destroyed object): a sphere
  /// collider of radius 0.5, a capsule collider of radius 0.5 and height 2 (for the capsule and the cylinder), a box
  /// collider of size 1, or a flat mesh collider (plane 10 m x 10 m facing +Y, quad 1 m x 1 m facing -Z).
  static Collider* AddCollider(GameObject* object, PrimitiveType type);
  /// The flat triangles of the plane or quad primitive (nullptr for the other types).
  static std::shared_ptr<const PhysicsMeshData> FlatMesh(PrimitiveType type);
};

}  // namespace engine
