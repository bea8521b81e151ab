#pragma once
// ModularBuildingPiece: marks a snap-grid building piece template with its type, size in grid cells, snap points,
// level-of-detail group and gameplay colliders.
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/LODGroup.h"
#include "world/BuildingPieceType.h"

namespace Zor::World {

class ModularBuildingPiece : public engine::Behaviour {
  ZOR_COMPONENT(ModularBuildingPiece)
 public:
  BuildingPieceType PieceType() const { return pieceType; }
  const std::array<int, 3>& GridSize() const { return gridSize; }
  const std::vector<engine::Ref<engine::Transform>>& SnapPoints() const { return snapPoints; }

  /// Enables or disables every collider of `colliders` that exists.
  void SetGameplayActive(bool active);
  /// With a level-of-detail group, sets its size to max(0.01, max(0.25, multiplier) x its current size); each call
  /// scales the current size again. Nothing without a group.
  void ApplyLodBias(float multiplier);

  // Authored values.
  BuildingPieceType pieceType = BuildingPieceType::Wall;
  std::array<int, 3> gridSize{1, 1, 1};  ///< size in grid cells
  std::vector<engine::Ref<engine::Transform>> snapPoints;
  engine::Ref<engine::LODGroup> lodGroup;
  std::vector<engine::Ref<engine::Collider>> colliders;

  ZOR_FIELDS(pieceType, gridSize, snapPoints, lodGroup, colliders)
};

}  // namespace Zor::World
