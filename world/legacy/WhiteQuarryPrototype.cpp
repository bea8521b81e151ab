/*
 * Builds a stepped quarry from primitives: a base slab with four shrinking terraces, ramps, a
 * crusher plant, scattered rocks, an office and loot. BuildIfNeeded creates the root, fills the
 * material members and then runs the building steps, which place their pieces in the root's local
 * space or under an empty object of their own. Nothing is random: positions, sizes and angles
 * follow from loop indices, so repeated builds on new hosts agree. Terraces, ramps and loot share
 * a level height of 3.2 m, which has to change in all of them together.
 */
#include "world/legacy/WhiteQuarryPrototype.h"

#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

namespace {

using engine::PrimitiveType;
using engine::Vector3;

constexpr std::string_view kRootName = "GeneratedWhiteQuarry";
constexpr int kLootCount = 14;
constexpr int kLootAmmo = 50;
constexpr float kLootArmor = 35.0f;

float F(int v) { return static_cast<float>(v); }

}  // namespace

void WhiteQuarryPrototype::BuildIfNeeded() {
  engine::GameObject* host = gameObject();
  // The existing root ends the call before the materials are replaced, so the members keep
  // pointing at those of the first build.
  if (LegacyBuild::Child(host, kRootName)) return;
  engine::Transform* r =
      LegacyBuild::Empty(host->transform(), std::string(kRootName), {-125.0f, 0.0f, -82.0f})->transform();

  // The materials have to be set before the building steps below, which pass these members on to
  // their pieces.
  chalk = Mat({0.73f, 0.70f, 0.62f});
  rock = Mat({0.42f, 0.40f, 0.36f});
  metal = Mat({0.25f, 0.29f, 0.30f});
  road = Mat({0.31f, 0.29f, 0.25f});

  Block(r, "QuarryBase", {0.0f, -1.0f, 0.0f}, {118.0f, 2.0f, 98.0f}, chalk, true);
  BuildTerraces(r);
  BuildRamps(r);
  BuildCrusher(r);
  BuildRockCover(r);
  BuildOffice(r);
  SpawnLoot(r);
}

void WhiteQuarryPrototype::BuildTerraces(engine::Transform* r) {
  for (int k = 0; k < 4; ++k) {
    const float width = 112.0f - 19.0f * F(k);
    const float depth = 92.0f - 15.0f * F(k);
    // The top face of terrace k lies at exactly 3.2 * k, as the 0.25 is half the slab's thickness.
    // Terrace 3 is 55 by 47 m with its top at 9.6.
    Block(r, "Terrace_" + std::to_string(k), {0.0f, 3.2f * F(k) - 0.25f, 0.0f}, {width, 0.5f, depth}, chalk, true);
    // The lowest terrace has no level beneath it, so it needs no cliff.
    if (k == 0) continue;
    // Centres the cliff between two levels: for k = 1 it is 1.6, and the 3.2 m face spans 0 to
    // 3.2.
    const float y = 3.2f * F(k) - 1.6f;
    Block(r, "CliffN", {0.0f, y, depth / 2.0f}, {width, 3.2f, 0.8f}, rock, true);
    Block(r, "CliffS", {0.0f, y, -depth / 2.0f}, {width, 3.2f, 0.8f}, rock, true);
  }
}

void WhiteQuarryPrototype::BuildRamps(engine::Transform* r) {
  for (int k = 0; k < 3; ++k) {
    const float yaw = k % 2 == 0 ? 25.0f : -25.0f;
    // Each ramp is one level higher and 12 m further back on x and z than the one before. A length
    // of 22 m tilted by 8.2 degrees rises about 3.1 m, close to one level.
    LegacyBuild::Piece(PrimitiveType::Cube, r, "HaulRamp",
                       {28.0f - 12.0f * F(k), 3.2f * F(k) + 1.6f, 30.0f - 12.0f * F(k)}, {22.0f, 0.45f, 7.0f},
                       {0.0f, yaw, -8.2f}, road, true);
  }
}

void WhiteQuarryPrototype::BuildCrusher(engine::Transform* r) {
  // The plant's pieces are placed relative to this object, so moving it moves them all.
  engine::Transform* plant = LegacyBuild::Empty(r, "CrusherPlant", {-24.0f, 9.8f, -9.0f})->transform();
  Block(plant, "Deck", {0.0f, 0.2f, 0.0f}, {18.0f, 0.4f, 11.0f}, metal, true);
  for (int sx = -1; sx <= 1; sx += 2) {
    for (int sz = -1; sz <= 1; sz += 2) {
      // Nine metres centred at -4.4 reach from -8.9 to 0.1, so the posts end just inside the deck,
      // whose underside is at 0.
      Block(plant, "Support", {7.0f * F(sx), -4.4f, 4.0f * F(sz)}, {0.55f, 9.0f, 0.55f}, metal, true);
    }
  }
  Block(plant, "Crusher", {0.0f, 2.0f, 0.0f}, {7.0f, 4.0f, 6.0f}, rock, true);
  LegacyBuild::Piece(PrimitiveType::Cube, plant, "Conveyor", {10.0f, 1.0f, 3.0f}, {15.0f, 0.55f, 2.1f},
                     {0.0f, -18.0f, 8.0f}, metal, true);
  for (int k = 0; k < 10; ++k) {
    Block(plant, "AccessStep", {-8.8f, 0.62f * F(k) - 3.7f, -4.7f}, {1.8f, 0.25f, 0.7f}, metal, true);
  }
}

void WhiteQuarryPrototype::BuildRockCover(engine::Transform* r) {
  for (int k = 0; k < 34; ++k) {
    // The size runs from 1.1 to 2.62 in a cycle of five, while height repeats after four and shape
    // after three. The combination would first recur after 60 rocks, so no two of the 34 share it.
    const float c = 0.38f * F(k % 5) + 1.1f;
    LegacyBuild::Piece(
        k % 3 == 0 ? PrimitiveType::Sphere : PrimitiveType::Cube, r, "QuarryRock",
        {LegacyBuild::Spread(23, k, 101, 50), 0.22f * F(k % 4) + 0.8f, LegacyBuild::Spread(31, k, 81, 40)},
        {1.5f * c, c, c}, {11.0f * F(k), 29.0f * F(k), 7.0f * F(k)}, rock, true);
  }
}

void WhiteQuarryPrototype::BuildOffice(engine::Transform* r) {
  engine::Transform* office = LegacyBuild::Empty(r, "QuarryOffice", {38.0f, 3.5f, -25.0f})->transform();
  Block(office, "Office", {0.0f, 1.5f, 0.0f}, {9.0f, 3.0f, 6.0f}, metal, true);
  Block(office, "Roof", {0.0f, 3.2f, 0.0f}, {9.6f, 0.3f, 6.6f}, chalk, true);
  // Reaches from z = 2.9 to 4.7, so it overlaps the office's front face at z = 3 by 0.1 m and
  // leaves no gap.
  Block(office, "Balcony", {0.0f, 2.4f, 3.8f}, {8.0f, 0.25f, 1.8f}, metal, true);
}

void WhiteQuarryPrototype::SpawnLoot(engine::Transform* r) {
  for (int i = 0; i < kLootCount; ++i) {
    // The height steps through the four terrace levels in turn, with 0.55 m added to lift the
    // cube's centre above the surface: index 5 gives 3.2 + 0.55 = 3.75.
    engine::GameObject* loot =
        Block(r, "quarry_loot_" + std::to_string(i),
              {LegacyBuild::Spread(17, i, 92, 45), 3.2f * F(i % 4) + 0.55f, LegacyBuild::Spread(27, i, 72, 35)},
              {0.4f, 0.4f, 0.4f}, nullptr, true);
    LegacyBuild::MakeLoot(loot, LegacyBuild::CycleType(i, 5), kLootAmmo, kLootArmor);
  }
}

engine::GameObject* WhiteQuarryPrototype::Block(engine::Transform* p, std::string n, const Vector3& pos,
                                                const Vector3& scale, std::shared_ptr<engine::Material> m, bool col) {
  return LegacyBuild::Piece(PrimitiveType::Cube, p, std::move(n), pos, scale, Vector3::zero(), std::move(m), col);
}

std::shared_ptr<engine::Material> WhiteQuarryPrototype::Mat(const engine::Color& c) {
  return LegacyBuild::PlainMaterial(c);
}

}  // namespace Zor::World
