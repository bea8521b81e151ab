#pragma once
// engine::PhysicsMeshData: the triangles a MeshCollider collides with, in the collider's local space. Kept apart from
// the render module's Mesh so physics needs no renderer; a render mesh is copied into one of these.
#include <cstdint>
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {

struct PhysicsMeshData {
  /// Vertex positions in the object's local space.
  std::vector<Vector3> vertices;
  /// Three vertex indices per triangle; a triangle with an index out of range is skipped with a warning.
  std::vector<std::int32_t> indices;

  /// The number of whole triangles.
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
};

}  // namespace engine
