#pragma once
// StarterOldCrownEnvironment: a legacy builder of the seeded town of Old Crown under "GeneratedOldCrown": a ground
// slab, box houses in a ring around a crowned tower, cover blocks and two crossing roads. It does nothing at creation
// or when it starts and nothing in the game calls its build; every build adds another town.

#include "engine/math/Vector2.h"
#include "engine/physics/PrimitiveType.h"
#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class StarterOldCrownEnvironment : public engine::Behaviour {
  ZOR_COMPONENT(StarterOldCrownEnvironment)
 public:
  // Authored values.
  engine::Vector2 areaSize{150.0f, 150.0f};  ///< size (x, z) of the ground slab
  int buildingCount = 18;                    ///< houses (none at 0 or less)
  int coverCount = 28;                       ///< cover blocks (none at 0 or less)

  ZOR_FIELDS(areaSize, buildingCount, coverCount)

 private:
  friend struct Testing::LegacyBuildAccess;

  void Build();

  static void BuildHouse(engine::Transform* root, std::string name, const engine::Vector3& pos, float width,
                         float depth, int floors, const std::shared_ptr<engine::Material>& wall,
                         const std::shared_ptr<engine::Material>& accent,
                         const std::shared_ptr<engine::Material>& roof);
  static engine::GameObject* Part(engine::Transform* parent, engine::PrimitiveType type, std::string name,
                                  const engine::Vector3& pos, const engine::Vector3& scale, const engine::Vector3& rot,
                                  std::shared_ptr<engine::Material> mat, bool collider);
  static std::shared_ptr<engine::Material> MakeMaterial(const engine::Color& color);
};

}  // namespace Zor::World
