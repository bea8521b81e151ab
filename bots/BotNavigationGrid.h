#pragma once
// BotNavigationGrid: a coarse grid of walkable cells over the island, centred on the component's position, with
// nearest-walkable and neighbour queries. Every cell counts as free until RebuildLocal tests it against the obstacle
// layers. Positions outside the grid are clamped to its edge cells. A cell size that is not a positive finite number,
// or a grid of more than 4 million cells, is refused with an error and leaves a 1 x 1 grid. Only authored content
// carries it; nothing queries it yet.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"

namespace Zor::Bots {

class BotNavigationGrid : public engine::Behaviour {
  ZOR_COMPONENT(BotNavigationGrid)
 public:
  /// The most cells a grid may have.
  static constexpr long long kMaximumCells = 4'000'000;
  /// The blocking sphere is tested this far above a cell's centre, m.
  static constexpr float kProbeHeight = 1.0f;

  /// Recomputes the blocked flags of the cells covering `worldRect` (x and z: x minimum, z minimum, width, height).
  void RebuildLocal(const engine::Rect& worldRect);
  /// The centre of cell (x, y), at the grid's height.
  engine::Vector3 CellToWorld(int x, int y) const;
  /// The cell of a world position, clamped to the grid.
  void WorldToCell(const engine::Vector3& world, int& x, int& y) const;
  /// The first free cell of the squares of rings 0 to radiusCells round the cell of `world` (dx outer, dy inner);
  /// false with `result` = `world` when none is free or radiusCells < 0.
  bool TryGetNearestWalkable(const engine::Vector3& world, engine::Vector3& result, int radiusCells) const;
  /// The centres of the free cells among the eight around the cell of `world` (dx outer, dy inner).
  std::vector<engine::Vector3> GetNeighbors(const engine::Vector3& world) const;

  int Width() const { return width; }
  int Height() const { return height; }
  const engine::Vector3& Origin() const { return origin; }
  /// Whether cell (x, y) is blocked (false outside the grid).
  bool IsBlocked(int x, int y) const;

  void Awake() override;

  // Authored values.
  engine::Vector2 worldSize = engine::Vector2(2400.0f, 2400.0f);  ///< extent along x and z, m
  float cellSize = 6.0f;                                          ///< edge of one cell, m
  engine::LayerMask obstacleMask = engine::LayerMask::Everything();
  float agentRadius = 0.5f;  ///< radius of the blocking sphere, m

  ZOR_FIELDS(worldSize, cellSize, obstacleMask, agentRadius)

 private:
  bool CellSizeUsable() const;
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(x) * static_cast<std::size_t>(height) + static_cast<std::size_t>(y);
  }

  int width = 1;
  int height = 1;
  engine::Vector3 origin = engine::Vector3::zero();  ///< minimum x and z corner, at the component's height
  std::vector<std::uint8_t> blocked = std::vector<std::uint8_t>(1, 0);  ///< [x * height + y]
};

}  // namespace Zor::Bots
