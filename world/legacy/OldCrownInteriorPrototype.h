#pragma once
// OldCrownInteriorPrototype: a legacy builder of seeded Old Crown houses with walk-in interiors under
// "GeneratedInteriors": storeys with a front door opening, side openings, cover, window sills and inner stairs, a
// parapet roof reached by an outside stair, and one loot pickup per storey. It does nothing when it starts;
// BuildIfNeeded is public but nothing in the game calls it; a second build finds the root and returns.
#include <cstdint>
#include <string_view>

#include "engine/math/Vector2.h"
#include "world/legacy/LegacyBuilderDeclarations.h"

namespace Zor::World {

class OldCrownInteriorPrototype : public engine::Behaviour {
  ZOR_COMPONENT(OldCrownInteriorPrototype)
 public:
  /// The name of the generated root that the door installer looks for.
  static constexpr std::string_view RootName = "GeneratedInteriors";

  /// Builds the houses under the host unless the host already has "GeneratedInteriors".
  void BuildIfNeeded();

  // Authored values.
  int buildingCount = 10;              ///< houses to build (at least 1 is built)
  engine::Vector2 area{92.0f, 76.0f};  ///< size (x, z) of the rectangle centred on the host holding the house centres
  std::int32_t seed = 7311;            ///< seed of the layout generator

  /// The materials the build made (none before it).
  std::shared_ptr<engine::Material> stone, darkStone, wood, bronze;

  ZOR_FIELDS(buildingCount, area, seed)

 private:
  friend struct Testing::LegacyBuildAccess;

  void BuildHouse(engine::Transform* parent, int index, const engine::Vector3& position, int floors, float yaw);
  void CreateWallWithDoor(engine::Transform* house, float y, float width, float depth, float thickness,
                          bool groundFloor);
  void CreateSideWalls(engine::Transform* house, float y, float width, float depth, float thickness);
  void AddInteriorCover(engine::Transform* house, float y, int floor);
  void AddWindowFrames(engine::Transform* house, float y, float width, float depth);
  void AddStairs(engine::Transform* house, float y, float width, float depth);
  void AddRoofParapets(engine::Transform* house, float y, float width, float depth);
  void AddExteriorRoofAccess(engine::Transform* house, float roofY, float width, float depth);
  void SpawnInteriorLoot(engine::Transform* house, int houseIndex, int floors);

  static engine::GameObject* CreateBlock(engine::Transform* parent, std::string name,
                                         const engine::Vector3& localPosition, const engine::Vector3& localScale,
                                         std::shared_ptr<engine::Material> material, bool collider);
  /// A material on "Shaders/ZorMobileSafe", "Zor/MobileSafeLit" or the default sprite shader; the texture at
  /// `texturePath`, when it loads, repeats with bilinear filtering and anisotropic level 2 at main texture `scale`.
  static std::shared_ptr<engine::Material> MakeMaterial(const engine::Color& color, std::string_view texturePath,
                                                        const engine::Vector2& scale);
};

}  // namespace Zor::World
