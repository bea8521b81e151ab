#pragma once
// engine::NavMeshBuilder: turns world-space triangles into navigation mesh tiles (Recast), ready for the navigation
// service to load. Triangles face up when (b - a) x (c - a) points up; only those no steeper than the agent's slope
// are walkable, the rest only block.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/nav/NavMeshBuildSettings.h"

namespace engine {

class Collider;

class NavMeshBuilder {
 public:
  /// World-space triangles.
  struct Geometry {
    std::vector<Vector3> vertices;
    std::vector<int> indices;  ///< three per triangle
  };
  /// One tile's mesh data, in the navigation library's own format.
  struct Tile {
    int x = 0;
    int z = 0;
    std::vector<std::uint8_t> data;
  };
  /// The tiles and the grid they sit on.
  struct Result {
    bool ok = false;
    std::string error;
    Vector3 origin;  ///< minimum corner of the tile grid
    float tileWorldSize = 0.0f;
    int tilesX = 0;
    int tilesZ = 0;
    int maxPolysPerTile = 0;
    int tileBits = 0;
    std::vector<Tile> tiles;        ///< only tiles with polygons
    NavMeshBuildSettings settings;  ///< with the automatic values filled in
  };

  /// Adds the collider's surface (box, sphere, capsule or mesh, at its transform's pose) to `geometry`.
  static void AddCollider(const Collider& collider, Geometry& geometry);
  /// Settings with out-of-range values clamped and automatic values filled in.
  static NavMeshBuildSettings Resolve(const NavMeshBuildSettings& settings);
  /// Builds every tile that the geometry covers.
  static Result Build(const Geometry& geometry, const NavMeshBuildSettings& settings);
};

}  // namespace engine
