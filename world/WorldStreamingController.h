#pragma once
// WorldStreamingController: switches the cells of the streaming grid around a target at a fixed interval of unscaled
// time: cells within the active radius of the target's cell show high detail and colliders, cells within the preload
// radius low detail only, the rest are off. The cells are gathered once at creation (every cell in the scene,
// inactive ones included, when none are set); a later cell with the same coordinates replaces an earlier one.
// Without a grid, with a grid whose cell size is 0 or less or not finite (one warning), or without a target,
// refreshing is suspended.
#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "world/WorldCell.h"
#include "world/WorldGridDefinition.h"

namespace Zor::World {

namespace Testing {
struct WorldStreamingAccess;
}

class WorldStreamingController : public engine::Behaviour {
  ZOR_COMPONENT(WorldStreamingController)
 public:
  /// The managed cells by coordinates.
  const std::map<GridCell, engine::Ref<WorldCell>>& Lookup() const { return lookup; }

  void Awake() override;
  void Update() override;

  // Authored values.
  std::shared_ptr<WorldGridDefinition> grid;
  engine::Ref<engine::Transform> target;
  std::vector<engine::Ref<WorldCell>> cells;
  float refreshSeconds = 0.35f;  ///< interval between refreshes, unscaled seconds (at least 0.05)

  ZOR_FIELDS(grid, target, cells, refreshSeconds)

 private:
  friend struct Testing::WorldStreamingAccess;

  void Refresh();

  float nextRefresh = 0.0f;
  std::map<GridCell, engine::Ref<WorldCell>> lookup;
  bool warnedUnusableGrid = false;
};

}  // namespace Zor::World
