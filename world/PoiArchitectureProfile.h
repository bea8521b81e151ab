#pragma once
// PoiArchitectureProfile: authored design data of a point of interest's look: its material and building-piece
// palette and density targets. No code reads its fields.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Instantiate.h"

namespace engine {
class Material;
}

namespace Zor::World {

class PoiArchitectureProfile final : public engine::Asset {
 public:
  PoiArchitectureProfile() : engine::Asset("PoiArchitectureProfile") {}
  std::string_view TypeName() const override { return "PoiArchitectureProfile"; }

  std::string poiId;
  std::string visualDescription;  ///< multi-line text
  std::vector<std::shared_ptr<engine::Material>> sharedMaterials;
  std::vector<engine::TemplateRef> allowedPieces;  ///< templates carrying a ModularBuildingPiece
  float verticality = 0.35f;                       ///< 0 to 1
  float interiorDensity = 0.5f;                    ///< 0 to 1
  float coverDensity = 0.55f;                      ///< 0 to 1
  float longSightlineBias = 0.4f;                  ///< 0 to 1
  int maxUniqueMaterials = 4;                      ///< at least 1
  int targetBuildings = 12;                        ///< at least 1
};

}  // namespace Zor::World
