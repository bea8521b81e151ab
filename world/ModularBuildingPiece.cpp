/*
 * Switches a piece's colliders and rescales its detail group, skipping empty references.
 */
#include "world/ModularBuildingPiece.h"

#include <algorithm>

namespace Zor::World {

void ModularBuildingPiece::SetGameplayActive(bool active) {
  for (const auto& collider : colliders) {
    if (collider) collider->SetEnabled(active);
  }
}

void ModularBuildingPiece::ApplyLodBias(float multiplier) {
  engine::LODGroup* group = lodGroup;
  if (!group) return;
  // A multiplier of 0.1 is raised to 0.25, so size 4 becomes 1.
  group->SetSize(std::max(0.01f, std::max(0.25f, multiplier) * group->size()));
}

}  // namespace Zor::World
