#pragma once
// RedlineAirstripPrototype: a legacy builder of the Redline airstrip out of primitives: airfield ground, runway and
// marks, three hangars, a control tower, two guardhouses, aircraft wrecks, barriers and 16 loot pickups under
// "GeneratedRedline". The hangar, tower, guardhouse and loot crate use authored models when they load. It does
// nothing when it starts and nothing in the game calls its build; a second build finds the root and returns.

#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class RedlineAirstripPrototype : public engine::Behaviour {
  ZOR_COMPONENT(RedlineAirstripPrototype)
 public:
  /// The materials the build made (none before it).
  std::shared_ptr<engine::Material> asphalt, sand, metal, red;

  ZOR_FIELDS()

 private:
  friend struct Testing::LegacyBuildAccess;

  void Build();
  void BuildMarks(engine::Transform* r);
  void BuildHangar(engine::Transform* r, const engine::Vector3& p);
  void BuildTower(engine::Transform* r);
  void BuildGuardhouse(engine::Transform* r, const engine::Vector3& p, float yaw);
  void BuildWrecks(engine::Transform* r);
  void BuildCover(engine::Transform* r);
  void SpawnLoot(engine::Transform* r);

  /// An empty object `name` at local `center` under `parent` carrying a box collider of `size`.
  static engine::GameObject* InvisibleCollider(engine::Transform* parent, std::string name,
                                               const engine::Vector3& center, const engine::Vector3& size);
  static void ApplyMaterial(engine::GameObject* root, const std::shared_ptr<engine::Material>& material);
  static engine::GameObject* Block(engine::Transform* p, std::string n, const engine::Vector3& pos,
                                   const engine::Vector3& scale, std::shared_ptr<engine::Material> m, bool col);
  static std::shared_ptr<engine::Material> Mat(const engine::Color& c);
};

}  // namespace Zor::World
