/*
 * Builds the saltworks under one named root: five shared materials first, then pans, pump house,
 * pipes, walkways, salt piles and loot, each by a helper that reads the material members. The
 * pieces are primitives throughout, with no authored models to load. Spread-out pieces take their
 * places from the loop index, so the layout is the same on each run.
 */
#include "world/legacy/SaltworksPrototype.h"

#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

namespace {

using engine::PrimitiveType;
using engine::Vector3;

constexpr std::string_view kRootName = "GeneratedSaltworks";
constexpr int kLootCount = 15;
constexpr int kLootAmmo = 50;
constexpr float kLootArmor = 30.0f;

float F(int v) { return static_cast<float>(v); }

}  // namespace

void SaltworksPrototype::Build() {
  engine::GameObject* host = gameObject();
  // Leaves before the materials are remade, so the members stay those of the existing pieces.
  if (LegacyBuild::Child(host, kRootName)) return;
  engine::Transform* r =
      LegacyBuild::Empty(host->transform(), std::string(kRootName), {-15.0f, 0.0f, 165.0f})->transform();

  salt = Mat({0.82f, 0.79f, 0.69f});
  water = Mat({0.36f, 0.55f, 0.58f});
  metal = Mat({0.25f, 0.29f, 0.29f});
  rust = Mat({0.48f, 0.25f, 0.14f});
  pipe = Mat({0.32f, 0.34f, 0.32f});

  Block(r, "SaltGround", {0.0f, -0.18f, 0.0f}, {145.0f, 0.36f, 105.0f}, salt, true);
  BuildPans(r);
  BuildPumpHouse(r);
  BuildPipeRuns(r);
  BuildWalkways(r);
  BuildSaltPiles(r);
  SpawnLoot(r);
}

void SaltworksPrototype::BuildPans(engine::Transform* r) {
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      // The middle cell of the 3 by 3 grid stays free for the pump house at the root's origin,
      // which leaves 8 pans.
      if (i == 0 && j == 0) continue;
      const float x = 38.0f * F(i);
      const float z = 27.0f * F(j);
      Block(r, "BrinePan", {x, 0.04f, z}, {31.0f, 0.12f, 20.0f}, water, true);
      // One pass per side, -1 and 1, gives four walls per pan. For the pan at x 38 the side walls
      // stand at 22 and 54.
      for (int s = -1; s <= 1; s += 2) {
        Block(r, "PanWall", {x + 16.0f * F(s), 0.45f, z}, {0.8f, 0.9f, 22.0f}, salt, true);
        Block(r, "PanWall", {x, 0.45f, z + 10.5f * F(s)}, {33.0f, 0.9f, 0.8f}, salt, true);
      }
    }
  }
}

void SaltworksPrototype::BuildPumpHouse(engine::Transform* r) {
  engine::Transform* house = LegacyBuild::Empty(r, "PumpHouse", Vector3::zero())->transform();
  Block(house, "Floor", {0.0f, 0.1f, 0.0f}, {20.0f, 0.2f, 14.0f}, metal, true);
  Block(house, "Back", {0.0f, 3.0f, -7.0f}, {20.0f, 6.0f, 0.35f}, rust, true);
  Block(house, "Left", {-10.0f, 3.0f, 0.0f}, {0.35f, 6.0f, 14.0f}, rust, true);
  Block(house, "Right", {10.0f, 3.0f, 0.0f}, {0.35f, 6.0f, 14.0f}, rust, true);
  Block(house, "Roof", {0.0f, 6.0f, 0.0f}, {20.5f, 0.35f, 14.5f}, metal, true);
  for (int x = -6; x <= 6; x += 4) {
    LegacyBuild::Piece(PrimitiveType::Cylinder, house, "Pump", {F(x), 1.2f, 0.0f}, {1.4f, 1.2f, 1.4f}, Vector3::zero(),
                       metal, true);
  }
}

void SaltworksPrototype::BuildPipeRuns(engine::Transform* r) {
  for (int row = 0; row < 4; ++row) {
    for (int x = -49; x <= 49; x += 14) {
      // The 90 degree turn about z lays the cylinder's long y axis along x. Rows are at z -40,
      // -14, 12 and 38, with 8 pipes in each.
      LegacyBuild::Piece(PrimitiveType::Cylinder, r, "Pipe", {F(x), 1.1f, 26.0f * F(row) - 40.0f}, {0.55f, 6.5f, 0.55f},
                         {0.0f, 0.0f, 90.0f}, pipe, true);
    }
  }
  for (int x = -55; x <= 55; x += 10) {
    Block(r, "PipeSupport", {F(x), 0.55f, -1.0f}, {0.45f, 1.1f, 2.8f}, metal, true);
  }
}

void SaltworksPrototype::BuildWalkways(engine::Transform* r) {
  for (int x = -54; x <= 54; x += 18) Block(r, "Walkway", {F(x), 1.8f, 0.0f}, {14.0f, 0.25f, 2.2f}, metal, true);
  for (int k = 0; k < 9; ++k) {
    // Nine steps rise by 0.2 from 0.2 to 1.8, the height of the walkways, while x goes from -8 to
    // -1.2.
    Block(r, "Step", {0.85f * F(k) - 8.0f, 0.2f * F(k) + 0.2f, 8.0f}, {1.1f, 0.2f, 2.0f}, metal, true);
  }
}

void SaltworksPrototype::BuildSaltPiles(engine::Transform* r) {
  for (int i = 0; i < 18; ++i) {
    // The width cycles through 3 to 6 and the height through 1.2, 1.7 and 2.2, so a size returns
    // after 12 piles. Pile 7 is 6 wide and 1.7 high.
    const float side = F(i % 4) + 3.0f;
    LegacyBuild::Piece(PrimitiveType::Sphere, r, "SaltPile",
                       {LegacyBuild::Spread(17, i, 125, 62), 0.8f, LegacyBuild::Spread(29, i, 86, 43)},
                       {side, 0.5f * F(i % 3) + 1.2f, side}, Vector3::zero(), salt, true);
  }
}

void SaltworksPrototype::SpawnLoot(engine::Transform* r) {
  for (int i = 0; i < kLootCount; ++i) {
    // The null material keeps the cube's default look, and the collider requested here serves the
    // pickup.
    engine::GameObject* loot = Block(r, "saltworks_loot_" + std::to_string(i),
                                     {LegacyBuild::Spread(19, i, 118, 58), 0.5f, LegacyBuild::Spread(31, i, 82, 40)},
                                     {0.4f, 0.4f, 0.4f}, nullptr, true);
    LegacyBuild::MakeLoot(loot, LegacyBuild::CycleType(i, 5), kLootAmmo, kLootArmor);
  }
}

engine::GameObject* SaltworksPrototype::Block(engine::Transform* p, std::string n, const Vector3& pos,
                                              const Vector3& scale, std::shared_ptr<engine::Material> m, bool col) {
  return LegacyBuild::Piece(PrimitiveType::Cube, p, std::move(n), pos, scale, Vector3::zero(), std::move(m), col);
}

std::shared_ptr<engine::Material> SaltworksPrototype::Mat(const engine::Color& c) {
  return LegacyBuild::PlainMaterial(c);
}

}  // namespace Zor::World
