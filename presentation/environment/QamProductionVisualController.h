#pragma once
// Zor::Presentation::QamProductionVisualController: puts production models, loaded by resource path, onto the match's
// actors: the legacy renderers of an actor are switched off and one direct child with a fixed name holds the model.
// So far it offers the vehicle dressing that the world's vehicle placement calls for every vehicle it builds, and the
// common model swap beneath it; the pass routines over characters, parachutes, planes and weapons, and the
// environment step, come with the production model swap.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::Vehicles {
class SimpleVehicleController;
}

namespace Zor::Presentation {

class QamProductionVisualController {
 public:
  static constexpr std::string_view VehiclePath = "QAM/Vehicles/T12Driveable";
  static constexpr std::string_view ProductionRoot = "QAM_PRODUCTION_";
  static constexpr std::string_view VehicleMarker = "QAM_PRODUCTION_VEHICLE";
  static constexpr engine::Vector3 VehicleScale{1.0f, 1.0f, 1.0f};
  /// Roots of the replacement objects: the rebuilt road surfaces, and the prefix of every imported-model replacement.
  static constexpr std::string_view RoadSurfacesName = "QAM_V2_ROAD_SURFACES";
  static constexpr std::string_view ExternalPrefix = "QAM_EXT_";

  /// What decides whether a placeholder named like this is replaced (see ExternalReplacementFor).
  struct ExternalReplacementRule {
    bool always = false;            ///< roof placeholders: always replaced
    bool byRoadSurfaces = false;    ///< main roads: replaced while "QAM_V2_ROAD_SURFACES" exists
    std::string replacementName;    ///< replaced while an object of this name exists (empty: never)
  };

  /// Dresses a vehicle with the production vehicle model; nothing for none.
  static void ApplyVehicleVisual(Vehicles::SimpleVehicleController* vehicle);
  /// The common model swap: hides the owner's legacy renderers and keeps exactly one child `markerName` holding the
  /// model loaded from `path` at `scale` (a character model keeps its scale). A missing vehicle model is logged.
  static void ApplyProductionModel(engine::GameObject* owner, std::string_view path, std::string_view markerName,
                                   const engine::Vector3& scale);
  /// True when the object or an ancestor is named with the prefix "QAM_PRODUCTION_".
  static bool IsProductionRenderer(const engine::Transform* transform);
  /// Every renderer under `root` (inactive included): off when named "QAM_HIDDEN_UNTEXTURED_...", off when enabling
  /// and replaced by an imported model, else `enabled`.
  static void SetProductionRenderers(engine::GameObject* root, bool enabled);
  /// Every renderer under `root` (inactive included) casts and receives shadows.
  static void EnsureUsableMaterials(engine::GameObject* root);
  /// Whether an imported model or the road surfaces stand in for a placeholder named `name` (active objects looked up
  /// by exact name).
  static bool HasExternalReplacement(std::string_view name);
  /// The rule for a name: main roads by the road surfaces; "BUILDING_x" by "QAM_EXT_BUILDING_BUILDING_x";
  /// "TREE_TRUNK_x" and "TREE_CROWN_x" by "QAM_EXT_TREE_x"; "ROOF_..." always; "ROCK_", "COVER_", "CENTRAL_COVER_"
  /// names and "LANDMARK_TOWER" by "QAM_EXT_" + the name; anything else never.
  static ExternalReplacementRule ExternalReplacementFor(std::string_view name);

  QamProductionVisualController() = delete;
};

}  // namespace Zor::Presentation
