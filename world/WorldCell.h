#pragma once
// WorldCell: one cell of the streaming grid and its content: a high-detail root shown while the cell is active, a
// low-detail root shown while it is only preloaded, and gameplay colliders enabled while it is active.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "world/WorldGridDefinition.h"

namespace Zor::World {

class WorldCell : public engine::Behaviour {
  ZOR_COMPONENT(WorldCell)
 public:
  const GridCell& Coordinates() const { return coordinates; }

  /// High detail and colliders exactly when `active`, low detail when `preloaded` and not `active`, the cell's own
  /// object on when either holds. Missing roots and colliders are skipped.
  void SetState(bool active, bool preloaded);

  // Authored values.
  GridCell coordinates;
  engine::Ref<engine::GameObject> highDetailRoot;
  engine::Ref<engine::GameObject> lowDetailRoot;
  std::vector<engine::Ref<engine::Collider>> gameplayColliders;

  ZOR_FIELDS(coordinates, highDetailRoot, lowDetailRoot, gameplayColliders)
};

}  // namespace Zor::World
