#pragma once
// engine::NavMeshData: a built navigation mesh as data, an asset. NavMesh::BuildData makes one from colliders;
// NavMesh::Load puts one in place without rebuilding, as often as wanted (the data is copied into the mesh). The
// tiles are kept in the navigation library's own format.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Vector3.h"
#include "engine/nav/NavMeshBuildSettings.h"

namespace engine {

class NavMeshData final : public Asset {
 public:
  /// One tile's mesh data, in the navigation library's own format.
  struct Tile {
    int x = 0;
    int z = 0;
    std::vector<std::uint8_t> data;
  };

  NavMeshData() : Asset("NavMeshData") {}
  std::string_view TypeName() const override { return "NavMeshData"; }

  /// Bytes of tile data.
  std::size_t SizeBytes() const;

  NavMeshBuildSettings settings;  ///< what it was built with, automatic values filled in
  Vector3 origin;                 ///< minimum corner of the tile grid
  float tileWorldSize = 0.0f;     ///< edge of one tile, m
  int tilesX = 0;
  int tilesZ = 0;
  int maxPolysPerTile = 0;
  int tileBits = 0;
  std::vector<Tile> tiles;  ///< only tiles with polygons
};

}  // namespace engine
