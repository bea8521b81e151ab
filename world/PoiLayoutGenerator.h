#pragma once
// PoiLayoutGenerator: scatters copies of authored templates over a point of interest's footprint (landmarks, then
// buildings, then cover clusters), each dropped onto the ground found by a ray straight down, with one generator
// seeded by the match id and the POI id so that every client of a match on the same scene builds the same layout.
// A ray that meets a copy this generator placed looks past it to the ground, so copies never stack. Silent
// throughout: a missing blueprint, root, template or ground leaves fewer or no copies. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Instantiate.h"
#include "engine/physics/LayerMask.h"
#include "world/PoiBlueprint.h"

namespace Zor::BattleRoyale {
class SeededRandom;
}

namespace Zor::World {

class PoiLayoutGenerator : public engine::Behaviour {
  ZOR_COMPONENT(PoiLayoutGenerator)
 public:
  /// The templates to scatter.
  struct SpawnSet {
    std::vector<engine::TemplateRef> buildingTemplates;
    std::vector<engine::TemplateRef> coverTemplates;
    std::vector<engine::TemplateRef> landmarkTemplates;
  };

  /// Clears, then builds the layout for `matchId` (a missing id counts as "offline"); nothing more without a
  /// blueprint or a generated root.
  void Generate(std::optional<std::string_view> matchId);
  /// Destroys every copy still alive, the last first, and empties `spawned`.
  void Clear();
  /// The string hash of the match seeding (UTF-16 code units, times 31) from the start value 23.
  static std::int32_t StableHash(std::string_view value);
  /// The quarter turns of a copy for a unit draw: draw x 4 in single precision, rounded half to even (0 to 4).
  static int QuarterTurns(double draw);

  /// Generates for the current room's match id ("" without a room).
  void Start() override;

  // Authored values.
  std::shared_ptr<PoiBlueprint> blueprint;
  std::optional<SpawnSet> templates;
  /// Parent of everything generated.
  engine::Ref<engine::Transform> generatedRoot;
  /// Layers the ground ray may hit.
  engine::LayerMask groundMask = engine::LayerMask::Everything();
  float buildingSpacing = 18.0f;  ///< least distance between two buildings, metres
  float coverSpacing = 7.0f;      ///< least distance between two cover clusters, metres

  /// Everything this generator created, in creation order.
  std::vector<engine::Ref<engine::GameObject>> spawned;

  ZOR_FIELDS(blueprint, templates, generatedRoot, groundMask, buildingSpacing, coverSpacing)

 private:
  void SpawnGroup(const std::vector<engine::TemplateRef>* options, int count, float radius, float minSpacing,
                  BattleRoyale::SeededRandom& random);
  /// The nearest non-trigger hit of `groundMask` below `origin` within 240 m that is not part of a copy in
  /// `spawned`.
  bool FindGround(const engine::Vector3& origin, engine::Vector3& point) const;
  bool IsSpawned(const engine::Transform* transform) const;
};

}  // namespace Zor::World
