/*
 * Assembles three places from boxes, each build following the same path: claim a root, make
 * materials, warn if they could not be made, then lay out boxes and groups in local metres. A null
 * root ends a build before it makes or logs anything, which is how repeated calls stay silent. The
 * materials are local to a build and shared by its pieces, so altering one later changes each
 * piece that holds it. Positions within a group are relative to that group, so a warehouse or hut
 * moves as a unit.
 */
#include "world/legacy/CindrelMissingPoiRuntime.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/DefaultMaterials.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "presentation/environment/AndroidSafeMesh.h"
#include "world/SwimVolume.h"
#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

constexpr std::string_view kRoadDust = "World/road_dust_v2";
constexpr std::string_view kFortressWall = "World/qam_fortress_wall_v3";
constexpr std::string_view kDesertGround = "World/qam_desert_ground_v3";
constexpr std::string_view kRockCliff = "World/rock_cliff_v2";

// Integer division and remainder are done before the value is widened here; the hut rows depend on
// i / 3 dropping its fraction.
float F(int v) { return static_cast<float>(v); }

}  // namespace

void CindrelMissingPoiRuntime::BuildCopperPort(engine::GameObject* owner) {
  engine::GameObject* rootObject = Root(owner, "GeneratedCopperPort", {62.0f, 0.0f, -45.0f});
  if (!rootObject) return;
  engine::Transform* root = rootObject->transform();
  const auto ground = Mat(kRoadDust, {0.48f, 0.38f, 0.25f}, {8.0f, 6.0f});
  const auto wall = Mat(kFortressWall, Color::white(), {3.0f, 2.0f});
  const auto dark = Plain({0.22f, 0.28f, 0.30f});
  const auto orange = Plain({0.86f, 0.31f, 0.05f});
  const auto harbour = Plain({0.10f, 0.34f, 0.43f});
  // One material is enough as a probe, because each of them loads the same shader resource and so
  // they succeed or fail together.
  WarnWithoutShader(rootObject, ground);

  // The thickness is 0.3 around y = -0.15, so the walking surface lies at exactly 0 and the
  // buildings can start from there.
  Box(root, "PortGround", {0.0f, -0.15f, 0.0f}, {96.0f, 0.3f, 72.0f}, ground, true);
  // The water's top is at -0.325, just below the ground slab's underside at -0.3, and it runs 3 m
  // in under the slab's edge at z = -36. It gets no box collider, which would make it solid; the
  // swim volume works from the box's bounds instead.
  Box(root, "HarbourWater", {0.0f, -0.45f, -47.0f}, {112.0f, 0.25f, 28.0f}, harbour, false)->AddComponent<SwimVolume>();
  for (int i = -2; i <= 2; ++i) {
    // Centres 17 m apart with bodies 14 m wide leave 3 m alleys between the warehouses.
    engine::Transform* house = Group(root, "Warehouse", {17.0f * F(i), 0.0f, 13.0f})->transform();
    Box(house, "WarehouseBody", {0.0f, 3.2f, 0.0f}, {14.0f, 6.4f, 11.0f}, wall, true);
    Box(house, "WarehouseRoof", {0.0f, 6.65f, 0.0f}, {14.8f, 0.5f, 11.8f}, dark, true);
    // The body's front face is at z = -5.5 and the door's back at -5.52, so the door stands just
    // clear and the two faces do not flicker.
    Box(house, "CargoDoor", {0.0f, 2.1f, -5.58f}, {5.2f, 4.2f, 0.12f}, dark, false);
  }
  for (int i = 0; i < 22; ++i) {
    // The remainder by three picks one of the heights 1.25, 3.75 and 6.25; steps of 2.5 m leave
    // 0.1 m between levels of 2.4 m boxes. For i = 4, x is 52 - 42 = 10, y is 3.75 and z is 68 %
    // 30 - 18 = -10.
    Box(root, "CargoContainer",
        {LegacyBuild::Spread(13, i, 84, 42), 2.5f * F(i % 3) + 1.25f, LegacyBuild::Spread(17, i, 30, 18)},
        {6.0f, 2.4f, 2.5f}, i % 4 == 0 ? orange : dark, true);
  }
  for (int i = -2; i <= 2; ++i) {
    const float x = 18.0f * F(i);
    // Each pier spans z from -56 to -28, so its landward 8 m rest over the port ground and the
    // rest reaches out across the water.
    Box(root, "Pier", {x, 0.05f, -42.0f}, {9.0f, 0.45f, 28.0f}, dark, true);
    Box(root, "CranePost", {x, 6.0f, -31.0f}, {0.8f, 12.0f, 0.8f}, orange, true);
    // The arm is 9 m long and centred 4 m past the post, so it starts 0.5 m behind the post's
    // centre and overhangs 8.5 m on the other side.
    Box(root, "CraneArm", {x + 4.0f, 11.5f, -31.0f}, {9.0f, 0.55f, 0.55f}, orange, false);
  }
}

void CindrelMissingPoiRuntime::BuildDryfield(engine::GameObject* owner) {
  engine::GameObject* rootObject = Root(owner, "GeneratedDryfield", {82.0f, 0.0f, 78.0f});
  if (!rootObject) return;
  engine::Transform* root = rootObject->transform();
  const auto ground = Mat(kDesertGround, Color::white(), {12.0f, 12.0f});
  const auto road = Mat(kRoadDust, Color::white(), {2.0f, 8.0f});
  const auto wall = Mat(kFortressWall, Color::white(), {3.0f, 2.0f});
  const auto crop = Plain({0.35f, 0.45f, 0.17f});
  const auto dark = Plain({0.25f, 0.28f, 0.28f});
  WarnWithoutShader(rootObject, ground);

  Box(root, "FarmGround", {0.0f, -0.16f, 0.0f}, {105.0f, 0.32f, 86.0f}, ground, true);
  // The road is sunk 0.04 m into the ground and rises 0.1 m above it, which keeps the two top
  // faces apart.
  Box(root, "FarmRoad", {0.0f, 0.03f, 0.0f}, {10.0f, 0.14f, 84.0f}, road, true);
  for (int i = -2; i <= 2; ++i) {
    for (int j = 0; j <= 7; ++j) {
      // Eight rows per column run from z = -32 to 8.5 * 7 - 32 = 27.5, giving 40 in total. Their
      // centre is half their height, so they stand on the ground, and without colliders they do
      // not block movement.
      Box(root, "CropRow", {17.0f * F(i), 0.32f, 8.5f * F(j) - 32.0f}, {11.0f, 0.64f, 1.2f}, crop, false);
    }
  }
  engine::Transform* barn = Group(root, "Barn", {29.0f, 0.0f, 20.0f})->transform();
  Box(barn, "BarnBody", {0.0f, 3.2f, 0.0f}, {18.0f, 6.4f, 13.0f}, wall, true);
  Box(barn, "BarnRoof", {0.0f, 6.7f, 0.0f}, {19.0f, 0.7f, 14.0f}, dark, true);
  Box(barn, "BarnDoor", {0.0f, 2.2f, -6.58f}, {5.5f, 4.4f, 0.14f}, dark, false);
  engine::Transform* tower = Group(root, "WaterTower", {-30.0f, 0.0f, 24.0f})->transform();
  // Stepping by two visits just -1 and 1, so the two loops give the four corners at 2.2 m from the
  // tower's axis.
  for (int a = -1; a <= 1; a += 2) {
    for (int b = -1; b <= 1; b += 2) {
      Box(tower, "TowerLeg", {2.2f * F(a), 5.0f, 2.2f * F(b)}, {0.45f, 10.0f, 0.45f}, dark, true);
    }
  }
  // The tank starts at y = 7.9 while the legs reach 10, so their tops end inside it and no joint
  // shows.
  Box(tower, "WaterTank", {0.0f, 10.0f, 0.0f}, {7.0f, 4.2f, 7.0f}, wall, true);
  Box(tower, "TankCap", {0.0f, 12.3f, 0.0f}, {7.5f, 0.45f, 7.5f}, dark, false);
}

void CindrelMissingPoiRuntime::BuildLanternCoast(engine::GameObject* owner) {
  engine::GameObject* rootObject = Root(owner, "GeneratedLanternCoast", {-132.0f, 0.0f, 86.0f});
  if (!rootObject) return;
  engine::Transform* root = rootObject->transform();
  const auto ground = Mat(kDesertGround, Color::white(), {10.0f, 10.0f});
  const auto rock = Mat(kRockCliff, Color::white(), {3.0f, 3.0f});
  const auto wall = Mat(kFortressWall, Color::white(), {3.0f, 2.0f});
  const auto dark = Plain({0.18f, 0.22f, 0.23f});
  const auto lamp = Plain({1.0f, 0.38f, 0.04f});
  const auto water = Plain({0.09f, 0.34f, 0.44f});
  WarnWithoutShader(rootObject, ground);

  Box(root, "CoastGround", {0.0f, -0.25f, 0.0f}, {82.0f, 0.5f, 76.0f}, ground, true);
  Box(root, "CoastWater", {-50.0f, -0.55f, 0.0f}, {30.0f, 0.22f, 92.0f}, water, false)->AddComponent<SwimVolume>();
  for (int i = -2; i <= 2; ++i) {
    // Each pier runs from x = -51.5 to -26.5, crossing the ground's edge at -41 and the water's
    // near edge at -35.
    Box(root, "FishingPier", {-39.0f, 0.08f, 13.0f * F(i)}, {25.0f, 0.5f, 5.5f}, dark, true);
  }
  engine::Transform* lighthouse = Group(root, "Lighthouse", {23.0f, 0.0f, 16.0f})->transform();
  Box(lighthouse, "LighthouseBase", {0.0f, 5.0f, 0.0f}, {7.0f, 10.0f, 7.0f}, wall, true);
  // The upper part starts at y = 9, 1 m inside the base, and ends at 13, where the lantern room
  // begins.
  Box(lighthouse, "LighthouseUpper", {0.0f, 11.0f, 0.0f}, {5.3f, 4.0f, 5.3f}, wall, true);
  Box(lighthouse, "LanternRoom", {0.0f, 13.6f, 0.0f}, {5.8f, 1.2f, 5.8f}, lamp, false);
  Box(lighthouse, "LighthouseRoof", {0.0f, 14.5f, 0.0f}, {6.6f, 0.45f, 6.6f}, dark, true);
  for (int i = 0; i < 6; ++i) {
    engine::Transform* hut =
        Group(root, "CoastHut", {15.0f * F(i % 3) - 10.0f, 0.0f, 18.0f * F(i / 3) - 25.0f})->transform();
    // With three huts to a row, alternating by index gives a checkerboard, since the second row
    // begins on an odd index.
    Box(hut, "HutBody", {0.0f, 2.2f, 0.0f}, {9.0f, 4.4f, 7.0f}, i % 2 == 1 ? rock : wall, true);
    Box(hut, "HutRoof", {0.0f, 4.65f, 0.0f}, {9.7f, 0.5f, 7.7f}, dark, true);
  }
}

engine::GameObject* CindrelMissingPoiRuntime::Root(engine::GameObject* owner, std::string_view name,
                                                   const Vector3& position) {
  // The tests run in this order because a null owner cannot be asked whether it is destroyed, and
  // a destroyed one must not be searched for children.
  if (!owner || owner->IsDestroyed() || LegacyBuild::Child(owner, name)) return nullptr;
  return LegacyBuild::Empty(owner->transform(), std::string(name), position);
}

engine::GameObject* CindrelMissingPoiRuntime::Group(engine::Transform* parent, std::string name,
                                                    const Vector3& position) {
  return LegacyBuild::Empty(parent, std::move(name), position);
}

engine::GameObject* CindrelMissingPoiRuntime::Box(engine::Transform* parent, std::string name, const Vector3& position,
                                                  const Vector3& scale, std::shared_ptr<engine::Material> material,
                                                  bool collision) {
  engine::GameObject* box = Core::AndroidSafeMesh::CreateBox(std::move(name), parent);
  box->transform()->SetLocalPosition(position);
  box->transform()->SetLocalScale(scale);
  if (auto* renderer = box->GetComponent<engine::MeshRenderer>()) {
    // The fallback is assigned explicitly, so a null material never reaches the renderer.
    renderer->SetSharedMaterial(material ? std::move(material) : engine::DefaultMaterials::standard());
  }
  // The created box comes without a collider, so solidity is decided here and nowhere else.
  if (collision) box->AddComponent<engine::BoxCollider>();
  return box;
}

std::shared_ptr<engine::Material> CindrelMissingPoiRuntime::Mat(std::string_view resourcePath, const Color& tint,
                                                                const Vector2& scale) {
  // One resource path is tried, with no other shader to fall back on; a null result travels
  // through Box to the default material.
  std::shared_ptr<engine::Shader> shader = engine::Shader::Load(LegacyBuild::kMobileSafeShaderPath);
  if (!shader) return nullptr;
  auto material = std::make_shared<engine::Material>(shader);
  material->SetColor(tint);
  material->SetHideFlags(engine::HideFlags::DontSave);
  // A texture that does not load is not an error: the material is still returned and shows its
  // tint alone.
  if (auto texture = LegacyBuild::LoadTexture(resourcePath)) {
    material->SetMainTexture(texture);
    material->SetMainTextureScale(scale);
  }
  return material;
}

std::shared_ptr<engine::Material> CindrelMissingPoiRuntime::Plain(const Color& tint) {
  return Mat({}, tint, {1.0f, 1.0f});
}

void CindrelMissingPoiRuntime::WarnWithoutShader(const engine::GameObject* root,
                                                 const std::shared_ptr<engine::Material>& probe) {
  // Callers reach this only with a newly made root, so its name can be read and the message
  // appears once per built place.
  if (probe) return;
  engine::Log::Warning("ZOR World: the shader resource \"Shaders/ZorMobileSafe\" is missing; " + root->name() +
                       " keeps the default primitive materials.");
}

}  // namespace Zor::World
