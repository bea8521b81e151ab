#pragma once
// engine::NavMeshBuilder: turns world-space triangles into navigation mesh tiles (Recast), ready for the navigation
// service to load. Triangles face up when (b - a) x (c - a) points up; only those no steeper than the agent's slope
// are walkable, the rest only block.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/nav/NavMeshBuildSettings.h"
#include "engine/nav/NavMeshData.h"

namespace engine {

class Collider;

class NavMeshBuilder {
 public:
  /// World-space triangles.
  struct Geometry {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  ///< three per triangle
  };
  /// The built mesh (null on failure, with the reason in `error`).
  struct Result {
    bool ok = false;
    std::string error;
    std::shared_ptr<NavMeshData> data;
  };

  /// Adds the collider's surface (box, sphere, capsule or mesh, at its transform's pose) to `geometry`.
  static void AddCollider(const Collider& collider, Geometry& geometry);
  /// Settings with out-of-range values clamped and automatic values filled in.
  static NavMeshBuildSettings Resolve(const NavMeshBuildSettings& settings);
  /// Builds every tile that the geometry covers (inside the settings' build bounds when they are used).
  static Result Build(const Geometry& geometry, const NavMeshBuildSettings& settings);
};

}  // namespace engine
