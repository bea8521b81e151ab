#pragma once
// engine::NavMeshHit: the result of NavMesh::SamplePosition.
#include "engine/math/Vector3.h"

namespace engine {

struct NavMeshHit {
  /// The nearest point on the mesh.
  Vector3 position;
  /// The mesh's up direction there.
  Vector3 normal = Vector3::up();
  /// Distance from the sampled point to `position`.
  float distance = 0.0f;
  /// Area bits of the polygon found (bit n for area n).
  int mask = 0;
  /// Whether a point was found.
  bool hit = false;
};

}  // namespace engine
