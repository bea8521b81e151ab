/*
 * Turns a fixed seed and the authored values into a town that comes out the same whenever those
 * values are the same. Build makes the root and the shared materials, then draws the house values
 * and after them the cover values from one random stream, so the order and number of draws decide
 * the layout. BuildHouse groups each house under its own empty object, and the solid pieces go
 * through Part.
 */
#include "world/legacy/StarterOldCrownEnvironment.h"

#include "engine/math/Mathf.h"
#include "match/SeededRandom.h"
#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

namespace {

using engine::Mathf;
using engine::PrimitiveType;
using engine::Vector3;

constexpr std::int32_t kSeed = 2701;

}  // namespace

void StarterOldCrownEnvironment::Build() {
  engine::Transform* root = LegacyBuild::Empty(transform(), "GeneratedOldCrown", Vector3::zero())->transform();
  const auto stone = MakeMaterial({0.48f, 0.43f, 0.35f});
  const auto lightStone = MakeMaterial({0.68f, 0.62f, 0.51f});
  const auto dark = MakeMaterial({0.08f, 0.12f, 0.17f});
  const auto roof = MakeMaterial({0.45f, 0.30f, 0.17f});

  // The slab's top is at -0.5 + 0.5 = 0, the level on which houses, tower and cover stand.
  Part(root, PrimitiveType::Cube, "Ground", {0.0f, -0.5f, 0.0f}, {areaSize.x, 1.0f, areaSize.y}, Vector3::zero(), stone,
       true);

  // Created anew on each call, so a second build repeats the sequence from its beginning.
  BattleRoyale::SeededRandom random(kSeed);
  for (int j = 0; j < buildingCount; ++j) {
    // Five values are drawn per house, in this order: angle, distance, floors, width, depth.
    // Swapping, adding or dropping one changes what follows, and a different buildingCount also
    // shifts the cover, which draws afterwards.
    const double a = random.NextUnit();
    const float r = static_cast<float>(random.NextUnit());
    const int n = random.NextInRange(0, 3);
    const float width = 7.0f + 5.0f * static_cast<float>(random.NextUnit());
    const float depth = 7.0f + 5.0f * static_cast<float>(random.NextUnit());
    const float angle = static_cast<float>(a * static_cast<double>(Mathf::PI) * 2.0);
    // Keeps house centres away from the tower in the middle; a draw of 0.5 gives 42 m.
    const float distance = Mathf::Lerp(22.0f, 62.0f, r);
    BuildHouse(root, "House_" + std::to_string(j), {Mathf::Cos(angle) * distance, 0.0f, Mathf::Sin(angle) * distance},
               width, depth, n + 1, j % 2 == 1 ? stone : lightStone, dark, roof);
  }

  // Scale 5 on a cylinder two units tall spans 0 to 10 m, which is where the underside of CrownTop
  // lies (10.4 - 0.4).
  Part(root, PrimitiveType::Cylinder, "CrownTower", {0.0f, 5.0f, 0.0f}, {4.2f, 5.0f, 4.2f}, Vector3::zero(), stone,
       true);
  Part(root, PrimitiveType::Cube, "CrownTop", {0.0f, 10.4f, 0.0f}, {7.0f, 0.8f, 7.0f}, Vector3::zero(), roof, true);

  for (int i = 0; i < coverCount; ++i) {
    const float fx = static_cast<float>(random.NextUnit());
    const float fz = static_cast<float>(random.NextUnit());
    const float fyaw = static_cast<float>(random.NextUnit());
    const bool wall = i % 3 == 0;
    // Must equal the y scale chosen below, because half of it is used to rest the block on the
    // ground.
    const float h = wall ? 1.2f : 1.0f;
    Part(root, PrimitiveType::Cube, "Cover_" + std::to_string(i),
         {Mathf::Lerp(-62.0f, 62.0f, fx), h / 2.0f, Mathf::Lerp(-62.0f, 62.0f, fz)},
         wall ? Vector3(3.2f, 1.2f, 0.65f) : Vector3(1.2f, 1.0f, 1.2f), {0.0f, 180.0f * fyaw, 0.0f}, stone, true);
  }

  Part(root, PrimitiveType::Cube, "Road_NS", {0.0f, 0.02f, 0.0f}, {9.0f, 0.04f, 130.0f}, Vector3::zero(), dark, false);
  // Lies 1 mm higher than Road_NS so that the two top faces do not coincide where the roads cross.
  Part(root, PrimitiveType::Cube, "Road_EW", {0.0f, 0.021f, 0.0f}, {130.0f, 0.04f, 9.0f}, Vector3::zero(), dark, false);
}

void StarterOldCrownEnvironment::BuildHouse(engine::Transform* root, std::string name, const Vector3& pos, float width,
                                            float depth, int floors, const std::shared_ptr<engine::Material>& wall,
                                            const std::shared_ptr<engine::Material>& accent,
                                            const std::shared_ptr<engine::Material>& roof) {
  engine::Transform* house = LegacyBuild::Empty(root, std::move(name), pos)->transform();
  const float h = 3.2f * static_cast<float>(floors);
  Part(house, PrimitiveType::Cube, "Body", {0.0f, h / 2.0f, 0.0f}, {width, h, depth}, Vector3::zero(), wall, true);
  // Half the roof's 0.7 m thickness is added so that it rests on the body: two floors give h = 6.4
  // and a roof centre of 6.75.
  Part(house, PrimitiveType::Cube, "Roof", {0.0f, h + 0.35f, 0.0f}, {width + 0.4f, 0.7f, depth + 0.4f}, Vector3::zero(),
       roof, true);
  Part(house, PrimitiveType::Cube, "Door", {0.0f, 1.15f, depth / 2.0f + 0.04f}, {1.4f, 2.3f, 0.12f}, Vector3::zero(),
       accent, false);
  // The band's fixed height of 4.1 m falls in the second storey (3.2 to 6.4), so a one-storey
  // house would have no wall behind it. A taller house still gets just one band.
  if (floors >= 2) {
    Part(house, PrimitiveType::Cube, "WindowBand", {0.0f, 4.1f, depth / 2.0f + 0.05f}, {0.55f * width, 0.7f, 0.1f},
         Vector3::zero(), accent, false);
  }
}

engine::GameObject* StarterOldCrownEnvironment::Part(engine::Transform* parent, PrimitiveType type, std::string name,
                                                     const Vector3& pos, const Vector3& scale, const Vector3& rot,
                                                     std::shared_ptr<engine::Material> mat, bool collider) {
  return LegacyBuild::Piece(type, parent, std::move(name), pos, scale, rot, std::move(mat), collider);
}

std::shared_ptr<engine::Material> StarterOldCrownEnvironment::MakeMaterial(const engine::Color& color) {
  return LegacyBuild::PlainMaterial(color);
}

}  // namespace Zor::World
