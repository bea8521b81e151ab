#pragma once
// StarterPoiRoadLink: a legacy road link that lays a carriageway with raised shoulders on both edges from `start` to
// `end` in world space, bent 14 m to the right of travel in the middle, as "Road_00", "Road_01", ... and "Shoulder"
// pieces under "GeneratedRoad". It does nothing when it starts; BuildIfNeeded is public but nothing in the game
// calls it; a second build finds the root and returns.

#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class StarterPoiRoadLink : public engine::Behaviour {
  ZOR_COMPONENT(StarterPoiRoadLink)
 public:
  /// Builds the road under the host unless the host already has "GeneratedRoad".
  void BuildIfNeeded();

  // Authored values.
  engine::Vector3 start{-20.0f, 0.03f, 15.0f};  ///< world position where the road begins
  engine::Vector3 end{155.0f, 0.03f, -120.0f};  ///< world position where it ends
  float roadWidth = 8.0f;                       ///< carriageway width in metres
  int segments = 7;                             ///< number of segments (at least 2 are built)

  ZOR_FIELDS(start, end, roadWidth, segments)

 private:
  friend struct Testing::LegacyBuildAccess;

  /// The carriageway "Road_{index:00}" from `a` to `b` and its two shoulders, into `root`.
  void BuildSegment(engine::Transform* root, const engine::Vector3& a, const engine::Vector3& b,
                    const std::shared_ptr<engine::Material>& road, const std::shared_ptr<engine::Material>& edge,
                    int index);

  static std::shared_ptr<engine::Material> MakeMaterial(const engine::Color& color);
};

}  // namespace Zor::World
