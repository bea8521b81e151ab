#pragma once
// DryfieldRoadLinks: a legacy road link that lays the two Dryfield roads, which meet at (105, 0.04, 92), as chains of
// "RoadSegment" under "GeneratedDryfieldRoads". It does nothing when it starts and nothing in the game calls its
// build; a second build finds the root and returns.

#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class DryfieldRoadLinks : public engine::Behaviour {
  ZOR_COMPONENT(DryfieldRoadLinks)
 public:
  /// The road material, made by the build (none before it).
  std::shared_ptr<engine::Material> road;

  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  void Build();
  /// One chain of `segments` (none when 0 or less) from `a` to `b` into `root`.
  void BuildRoad(engine::Transform* root, const engine::Vector3& a, const engine::Vector3& b, float width,
                 int segments);

  static std::shared_ptr<engine::Material> Mat(const engine::Color& c);
};

}  // namespace Zor::World
