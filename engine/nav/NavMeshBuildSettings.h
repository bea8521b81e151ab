#pragma once
// engine::NavMeshBuildSettings: the agent a navigation mesh is built for, the resolution of the build and the part
// of the geometry it covers.
#include "engine/math/Bounds.h"

namespace engine {

struct NavMeshBuildSettings {
  /// Agent radius in metres: the mesh keeps this far from walls (0.5 by default; at least 0.05).
  float agentRadius = 0.5f;
  /// Agent height in metres: places with less headroom are left out (2 by default; at least 0.1).
  float agentHeight = 2.0f;
  /// Highest ledge in metres the agent steps onto (0.4 by default; at least 0).
  float agentClimb = 0.4f;
  /// Steepest walkable ground in degrees (45 by default; clamped to 0..89).
  float agentSlope = 45.0f;
  /// Horizontal voxel size in metres; 0 (the default) means agentRadius / 3.
  float voxelSize = 0.0f;
  /// Vertical voxel size in metres; 0 (the default) means half the horizontal one.
  float voxelHeight = 0.0f;
  /// Tile edge in voxels (128 by default; clamped to 16..1024). Tiles are built in parallel.
  int tileSize = 128;
  /// Walkable islands smaller than this many square metres are dropped (2 by default).
  float minRegionArea = 2.0f;
  /// When set, only what lies inside `buildBounds` along x and z is built (the height comes from the geometry);
  /// otherwise the whole geometry is.
  bool useBuildBounds = false;
  Bounds buildBounds;
};

}  // namespace engine
