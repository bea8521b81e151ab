#pragma once
// WhiteQuarryPrototype: a legacy builder of the White Quarry out of primitives: a chalk base with four terraces and
// their cliffs, haul ramps, a raised crusher plant, rock cover, an office and 14 loot pickups under
// "GeneratedWhiteQuarry". It does nothing when it starts; BuildIfNeeded is public but nothing in the game calls it.

#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class WhiteQuarryPrototype : public engine::Behaviour {
  ZOR_COMPONENT(WhiteQuarryPrototype)
 public:
  /// Builds the quarry under the host unless the host already has "GeneratedWhiteQuarry".
  void BuildIfNeeded();

  /// The materials the build made (none before it).
  std::shared_ptr<engine::Material> chalk, rock, metal, road;

  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  void BuildTerraces(engine::Transform* r);
  void BuildRamps(engine::Transform* r);
  void BuildCrusher(engine::Transform* r);
  void BuildRockCover(engine::Transform* r);
  void BuildOffice(engine::Transform* r);
  void SpawnLoot(engine::Transform* r);

  static engine::GameObject* Block(engine::Transform* p, std::string n, const engine::Vector3& pos,
                                   const engine::Vector3& scale, std::shared_ptr<engine::Material> m, bool col);
  static std::shared_ptr<engine::Material> Mat(const engine::Color& c);
};

}  // namespace Zor::World
