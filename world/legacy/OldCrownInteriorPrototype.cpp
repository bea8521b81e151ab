/*
 * Generates houses from cubes: a seeded generator picks place, number of storeys and quarter turn,
 * and BuildHouse then stacks the storeys and adds roof, outside stair and loot. BuildIfNeeded
 * makes the root first, then the shared materials, then the houses, because the blocks take the
 * materials from the members. Parts are placed in the house's own space, with the floor centre at
 * the origin and the front at +z, so the yaw on the house turns everything together. The root's
 * name is the guard against a second build.
 */
#include "world/legacy/OldCrownInteriorPrototype.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Format.h"
#include "match/SeededRandom.h"
#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

namespace {

using engine::Mathf;
using engine::PrimitiveType;
using engine::Vector3;
using Inventory::InventoryItemType;
using Source = LegacyBuild::ShaderSource;

constexpr float kWidth = 7.2f;
constexpr float kDepth = 6.2f;
// The wall and stair code repeats this height as the literals 3.1 and 1.55 (its half), so a change
// here needs the same change there, or the storeys no longer meet.
constexpr float kStorey = 3.1f;
constexpr float kWall = 0.28f;
constexpr float kSideOpening = 1.45f;
constexpr int kLootAmmo = 45;
constexpr float kLootArmor = 30.0f;
constexpr std::string_view kWallTexture = "World/qam_fortress_wall_v3";
constexpr std::string_view kFloorTexture = "World/qam_wood_floor_v3";

float F(int v) { return static_cast<float>(v); }

// The type repeats every three storeys: 0 gives ammo, 1 a medkit, 2 armor, and 3 would give ammo
// again.
InventoryItemType FloorLootType(int floor) {
  switch (floor % 3) {
    case 0:
      return InventoryItemType::Ammo;
    case 1:
      return InventoryItemType::Medkit;
    default:
      return InventoryItemType::Armor;
  }
}

}  // namespace

void OldCrownInteriorPrototype::BuildIfNeeded() {
  engine::GameObject* host = gameObject();
  // Only the name is tested, so changing the seed, count or area after a build has no effect while
  // the root exists.
  if (LegacyBuild::Child(host, RootName)) return;
  engine::Transform* root = LegacyBuild::Empty(host->transform(), std::string(RootName), Vector3::zero())->transform();

  stone = MakeMaterial(engine::Color::white(), kWallTexture, {3.0f, 2.0f});
  darkStone = MakeMaterial({0.72f, 0.68f, 0.62f}, kWallTexture, {3.0f, 2.0f});
  wood = MakeMaterial(engine::Color::white(), kFloorTexture, {3.0f, 3.0f});
  bronze = MakeMaterial({0.64f, 0.43f, 0.22f}, "", {1.0f, 1.0f});

  BattleRoyale::SeededRandom random(seed);
  // A count of 0 or less still builds one house.
  const int count = std::max(1, buildingCount);
  for (int index = 0; index < count; ++index) {
    // Each house takes four draws in this order: x, z, storeys, turn. Adding, removing or swapping
    // a draw changes the layout of the houses for a given seed.
    const float fx = static_cast<float>(random.NextUnit());
    const float fz = static_cast<float>(random.NextUnit());
    const int floors = random.NextInRange(1, 4);
    const int quarter = random.NextInRange(0, 4);
    // area.y is the extent along z. With the default 92 m width, fx = 0 gives x = -46 and fx = 1
    // gives 46. Only the centre is held inside; the walls may reach past the edge.
    const Vector3 centre(Mathf::Lerp(-area.x / 2.0f, area.x / 2.0f, fx), 0.0f,
                         Mathf::Lerp(-area.y / 2.0f, area.y / 2.0f, fz));
    BuildHouse(root, index, centre, floors, F(quarter) * 90.0f);
  }
}

void OldCrownInteriorPrototype::BuildHouse(engine::Transform* parent, int index, const Vector3& position, int floors,
                                           float yaw) {
  engine::Transform* house =
      LegacyBuild::Empty(parent, "OldCrownHouse_" + engine::FormatInt(index, 2), position, yaw)->transform();
  for (int f = 0; f < floors; ++f) {
    const float y = kStorey * F(f);
    // The slab is 0.16 thick and centred 0.08 up, so its underside lies exactly on the storey's
    // base y.
    CreateBlock(house, "Floor_" + std::to_string(f), {0.0f, y + 0.08f, 0.0f}, {kWidth, 0.16f, kDepth}, darkStone, true);
    // The wider front opening belongs to storey 0 alone, and the entry door is sized for it.
    CreateWallWithDoor(house, y, kWidth, kDepth, kWall, f == 0);
    CreateSideWalls(house, y, kWidth, kDepth, kWall);
    AddInteriorCover(house, y, f);
    AddWindowFrames(house, y, kWidth, kDepth);
    // The top storey gets no inner stair, so a house with one storey has none.
    if (f < floors - 1) AddStairs(house, y, kWidth, kDepth);
  }
  const float roofY = kStorey * F(floors);
  CreateBlock(house, "Roof", {0.0f, roofY, 0.0f}, {kWidth, 0.18f, kDepth}, stone, true);
  // The parapets are 1 m high and centred 0.55 above roofY, so they start at 0.05, inside the roof
  // slab whose top is at 0.09, and leave no gap.
  AddRoofParapets(house, roofY + 0.55f, kWidth, kDepth);
  AddExteriorRoofAccess(house, roofY, kWidth, kDepth);
  SpawnInteriorLoot(house, index, floors);
}

void OldCrownInteriorPrototype::CreateWallWithDoor(engine::Transform* house, float y, float width, float depth,
                                                   float thickness, bool groundFloor) {
  const float opening = groundFloor ? 1.35f : 0.95f;
  // The two side pieces share what the opening leaves. On the ground floor side = (7.2 - 1.35) / 2
  // = 2.925 and offset = 2.1375, so the right piece runs from 0.675 to 3.6, the house's edge.
  const float side = (width - opening) / 2.0f;
  const float offset = (opening + side) / 2.0f;
  CreateBlock(house, "FrontWall_L", {-offset, y + 1.55f, depth / 2.0f}, {side, 3.1f, thickness}, stone, true);
  CreateBlock(house, "FrontWall_R", {offset, y + 1.55f, depth / 2.0f}, {side, 3.1f, thickness}, stone, true);
  // The lintel spans 2.34 to 3.1 above y: it closes the storey at the top and leaves a doorway
  // 2.34 m high.
  CreateBlock(house, "FrontLintel", {0.0f, y + 2.72f, depth / 2.0f}, {opening, 0.76f, thickness}, stone, true);
  CreateBlock(house, "BackWall", {0.0f, y + 1.55f, -depth / 2.0f}, {width, 3.1f, thickness}, stone, true);
}

void OldCrownInteriorPrototype::CreateSideWalls(engine::Transform* house, float y, float width, float depth,
                                                float thickness) {
  // The same split along z: g = (6.2 - 1.45) / 2 = 2.375 and z = 1.9125, so each piece runs from
  // 0.725 to 3.1 and the opening stays centred.
  const float g = (depth - kSideOpening) / 2.0f;
  const float z = (g + kSideOpening) / 2.0f;
  for (float x : {-width / 2.0f, width / 2.0f}) {
    CreateBlock(house, "SideWall_A", {x, y + 1.55f, -z}, {thickness, 3.1f, g}, stone, true);
    CreateBlock(house, "SideWall_B", {x, y + 1.55f, z}, {thickness, 3.1f, g}, stone, true);
    CreateBlock(house, "SideLintel", {x, y + 2.7f, 0.0f}, {thickness, 0.8f, kSideOpening}, stone, true);
  }
}

void OldCrownInteriorPrototype::AddInteriorCover(engine::Transform* house, float y, int floor) {
  CreateBlock(house, "HalfWall", {0.0f, y + 0.65f, -0.7f}, {3.4f, 1.3f, 0.22f}, darkStone, true);
  // Even storeys get the table on the right and odd ones the crate on the left, so neighbouring
  // storeys differ.
  if (floor % 2 == 0) {
    CreateBlock(house, "TableCover", {1.65f, y + 0.55f, 1.2f}, {1.7f, 1.1f, 0.75f}, wood, true);
  } else {
    CreateBlock(house, "CrateCover", {-1.55f, y + 0.62f, 1.25f}, {1.2f, 1.25f, 1.2f}, wood, true);
  }
}

void OldCrownInteriorPrototype::AddWindowFrames(engine::Transform* house, float y, float width, float /*depth*/) {
  const float x = width / 2.0f - 0.02f;
  // The sill crosses the side opening 1 m up and is 0.05 longer at each end (1.55 against 1.45).
  // It has no collider, so it does not block the opening.
  CreateBlock(house, "WindowSill", {-x, y + 1.0f, 0.0f}, {0.1f, 0.12f, 1.55f}, bronze, false);
  CreateBlock(house, "WindowSill", {x, y + 1.0f, 0.0f}, {0.1f, 0.12f, 1.55f}, bronze, false);
}

void OldCrownInteriorPrototype::AddStairs(engine::Transform* house, float y, float width, float depth) {
  for (int k = 0; k < 10; ++k) {
    // u is the middle of step k, so with a step height of 0.31 the steps stack without gaps: the
    // first spans 0 to 0.31 above y and the tenth ends at 3.1. Along z they lie 0.341 apart but
    // are about 0.504 long, so they overlap.
    const float u = (F(k) + 0.5f) / 10.0f;
    CreateBlock(house, "Stair", {-0.31f * width, y + 3.1f * u, Mathf::Lerp(-0.28f * depth, 0.27f * depth, u)},
                {2.0f, 0.31f, 0.062f * depth + 0.12f}, darkStone, true);
  }
}

void OldCrownInteriorPrototype::AddRoofParapets(engine::Transform* house, float y, float width, float depth) {
  CreateBlock(house, "RoofWallN", {0.0f, y, depth / 2.0f}, {width, 1.0f, 0.22f}, stone, true);
  CreateBlock(house, "RoofWallS", {0.0f, y, -depth / 2.0f}, {width, 1.0f, 0.22f}, stone, true);
  CreateBlock(house, "RoofWallE", {width / 2.0f, y, 0.0f}, {0.22f, 1.0f, depth}, stone, true);
  CreateBlock(house, "RoofWallW", {-width / 2.0f, y, 0.0f}, {0.22f, 1.0f, depth}, stone, true);
}

void OldCrownInteriorPrototype::AddExteriorRoofAccess(engine::Transform* house, float roofY, float width, float depth) {
  for (int k = 0; k < 12; ++k) {
    // Dividing by 11 puts the first of the 12 steps exactly at the low end and the last at the
    // high end. The rise is (roofY - 0.35) / 11, which is 0.25 m for one storey.
    const float u = F(k) / 11.0f;
    CreateBlock(house, "RoofAccess",
                {0.56f * width, Mathf::Lerp(0.2f, roofY - 0.15f, u), Mathf::Lerp(-0.48f * depth, 0.3f * depth, u)},
                {1.0f, 0.28f, 0.62f}, darkStone, true);
  }
}

void OldCrownInteriorPrototype::SpawnInteriorLoot(engine::Transform* house, int houseIndex, int floors) {
  for (int f = 0; f < floors; ++f) {
    // House index and storey make the name unique within a build. The x position moves 0.35 inward
    // per storey: 1.8, 1.45, 1.1.
    engine::GameObject* loot =
        CreateBlock(house, "oldcrown_loot_" + std::to_string(houseIndex) + "_" + std::to_string(f),
                    {1.8f - 0.35f * F(f), kStorey * F(f) + 0.35f, -1.65f}, {0.38f, 0.38f, 0.38f}, nullptr, true);
    LegacyBuild::MakeLoot(loot, FloorLootType(f), kLootAmmo, kLootArmor);
  }
}

engine::GameObject* OldCrownInteriorPrototype::CreateBlock(engine::Transform* parent, std::string name,
                                                           const Vector3& localPosition, const Vector3& localScale,
                                                           std::shared_ptr<engine::Material> material, bool collider) {
  return LegacyBuild::Piece(PrimitiveType::Cube, parent, std::move(name), localPosition, localScale, Vector3::zero(),
                            std::move(material), collider);
}

std::shared_ptr<engine::Material> OldCrownInteriorPrototype::MakeMaterial(const engine::Color& color,
                                                                          std::string_view texturePath,
                                                                          const engine::Vector2& scale) {
  auto material =
      LegacyBuild::NewMaterial(LegacyBuild::FirstShader({Source::Resource(LegacyBuild::kMobileSafeShaderPath),
                                                         Source::Named(LegacyBuild::kMobileSafeShaderName),
                                                         Source::Named(engine::Shader::kSpriteDefault)}),
                               color);
  // Without a material the member stays null and the blocks are still built with it.
  if (!material) return nullptr;
  if (auto texture = LegacyBuild::LoadTexture(texturePath)) {
    // These settings change the loaded texture itself, so they reach every material that uses it;
    // the tiling scale belongs to this material alone.
    texture->SetWrapMode(engine::TextureWrapMode::Repeat);
    texture->SetFilterMode(engine::FilterMode::Bilinear);
    texture->SetAnisoLevel(2);
    material->SetMainTexture(texture);
    material->SetMainTextureScale(scale);
  }
  return material;
}

}  // namespace Zor::World
