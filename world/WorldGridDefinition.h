#pragma once
// WorldGridDefinition: the square streaming grid over the map: cell (i, j) covers x from i x cellSize to
// (i + 1) x cellSize and z likewise with j, from the world origin, negative indices included; with the radii (in
// king's-move steps from the target's cell) within which cells are active or at least preloaded.
#include <cmath>
#include <compare>
#include <cstdint>

#include "engine/core/Asset.h"
#include "engine/math/Vector3.h"

namespace Zor::World {

/// The indices (i, j) of a grid cell.
struct GridCell {
  std::int32_t i = 0;
  std::int32_t j = 0;
  auto operator<=>(const GridCell&) const = default;
};

class WorldGridDefinition final : public engine::Asset {
 public:
  WorldGridDefinition() : engine::Asset("WorldGridDefinition") {}
  std::string_view TypeName() const override { return "WorldGridDefinition"; }

  /// The cell holding `world` (its height ignored): the floor of x and z over cellSize, saturated to the int range.
  GridCell WorldToCell(const engine::Vector3& world) const;
  /// The centre of `cell` at height 0.
  engine::Vector3 CellCenter(const GridCell& cell) const;
  /// False when cellSize is 0 or less or not finite: such a grid cannot place anything.
  bool HasUsableCellSize() const { return std::isfinite(cellSize) && cellSize > 0.0f; }

  float cellSize = 256.0f;     ///< metres; editor: at least 64
  int cellsX = 10;             ///< descriptive; editor: at least 1
  int cellsZ = 10;             ///< descriptive; editor: at least 1
  int activeRadiusCells = 2;   ///< cells up to this many steps away are active; editor: at least 1
  int preloadRadiusCells = 3;  ///< cells up to this many steps away are at least preloaded; editor: at least 1
};

}  // namespace Zor::World
