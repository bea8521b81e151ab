#pragma once
// engine::NavMeshPath: the corners of a path over the navigation mesh, from its start to its end.
#include <vector>

#include "engine/math/Vector3.h"

namespace engine {

/// How far a path reaches.
enum class NavMeshPathStatus {
  PathComplete = 0,  ///< it ends at the target
  PathPartial = 1,   ///< the target cannot be reached; it ends at the reachable point nearest to it
  PathInvalid = 2    ///< no path (no mesh, or the start is off the mesh)
};

class NavMeshPath {
 public:
  /// The corners, start first (empty when invalid).
  const std::vector<Vector3>& corners() const { return corners_; }
  NavMeshPathStatus status() const { return status_; }
  /// Total length along the corners.
  float length() const;
  /// Empties the path and marks it invalid.
  void ClearCorners();

 private:
  friend class NavMeshService;
  std::vector<Vector3> corners_;
  NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
};

}  // namespace engine
