#pragma once
// SaltworksPrototype: a legacy builder of the Saltworks out of primitives: salt ground, eight walled brine pans, a
// pump house, pipe runs on supports, walkways and steps, salt piles and 15 loot pickups under "GeneratedSaltworks".
// It does nothing when it starts and nothing in the game calls its build; a second build finds the root and returns.

#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class SaltworksPrototype : public engine::Behaviour {
  ZOR_COMPONENT(SaltworksPrototype)
 public:
  /// The materials the build made (none before it).
  std::shared_ptr<engine::Material> salt, water, metal, rust, pipe;

  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  void Build();
  void BuildPans(engine::Transform* r);
  void BuildPumpHouse(engine::Transform* r);
  void BuildPipeRuns(engine::Transform* r);
  void BuildWalkways(engine::Transform* r);
  void BuildSaltPiles(engine::Transform* r);
  void SpawnLoot(engine::Transform* r);

  static engine::GameObject* Block(engine::Transform* p, std::string n, const engine::Vector3& pos,
                                   const engine::Vector3& scale, std::shared_ptr<engine::Material> m, bool col);
  static std::shared_ptr<engine::Material> Mat(const engine::Color& c);
};

}  // namespace Zor::World
