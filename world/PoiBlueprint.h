#pragma once
// PoiBlueprint: the authored design of a point of interest: its id and how many landmarks, buildings and cover
// clusters the layout generator scatters over a footprint of what radius. The combat-shape and traversal values are
// design data that no code reads. Editor limits only guide the editor.
#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "world/PoiArchitectureProfile.h"

namespace Zor::World {

class PoiBlueprint final : public engine::Asset {
 public:
  PoiBlueprint() : engine::Asset("PoiBlueprint") {}
  std::string_view TypeName() const override { return "PoiBlueprint"; }

  // Identity.
  std::string poiId = "poi";
  std::string displayName = "POI";
  std::shared_ptr<PoiArchitectureProfile> architecture;

  // Layout.
  int buildingCount = 18;       ///< editor: at least 1
  int landmarkCount = 1;        ///< editor: at least 0
  int coverClusters = 14;       ///< editor: at least 0
  int lootLaneCount = 4;        ///< editor: at least 0
  int vehicleLaneCount = 2;     ///< editor: at least 0
  float footprintRadius = 180;  ///< metres; editor: at least 10

  // Combat shape, each 0 to 1.
  float verticality = 0.35f;
  float closeQuarters = 0.5f;
  float longSightlines = 0.35f;
  float flankDensity = 0.55f;

  // Traversal, each 0 to 1.
  float roadDensity = 0.45f;
  float alleyDensity = 0.5f;
  float interiorAccess = 0.55f;
};

}  // namespace Zor::World
