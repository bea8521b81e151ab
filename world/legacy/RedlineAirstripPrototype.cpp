/*
 * Builds the airstrip as a tree of objects under one named root. The build first fills the four
 * material members, then hands the root to one helper per group of pieces, and the helpers read
 * those members as they go. Hangars, tower, guardhouses and loot try an authored template and fall
 * back to cubes when it does not load. Positions are local to the root or to a group below it and
 * come from constants and loop indexes, so the layout is the same on each run.
 */
#include "world/legacy/RedlineAirstripPrototype.h"

#include <array>

#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "world/legacy/LegacyBuild.h"

namespace Zor::World {

namespace {

using engine::Color;
using engine::PrimitiveType;
using engine::Vector3;

// Also the key of the repeat guard in Build: after a rename, a host built under the old name would
// be built a second time.
constexpr std::string_view kRootName = "GeneratedRedline";
constexpr std::string_view kHangarModel = "Models/QAM/qam_hangar_mk1";
constexpr std::string_view kTowerModel = "Models/QAM/qam_watchtower_mk1";
constexpr std::string_view kGuardhouseModel = "Models/QAM/qam_guardhouse_mk1";
constexpr std::string_view kLootCrateModel = "Models/QAM/qam_loot_crate_mk1";

constexpr int kLootCount = 16;
constexpr int kLootAmmo = 55;
constexpr float kLootArmor = 35.0f;

/// An instance of an authored model as the child `name` of `group`, at its origin.
engine::GameObject* PlaceModel(const engine::TemplateRef& model, engine::Transform* group, std::string name,
                               float scale) {
  engine::GameObject* instance = engine::Instantiate(model, group);
  if (!instance) return nullptr;
  instance->SetName(std::move(name));
  engine::Transform* t = instance->transform();
  // Replaces whatever pose the template's root had, so a caller that wants another place, as
  // SpawnLoot does, must set the position afterwards.
  t->SetLocalPositionAndRotation(Vector3::zero(), engine::Quaternion::identity());
  t->SetLocalScale(Vector3(scale, scale, scale));
  return instance;
}

// The box sits on the group and not on the model below it, so the model's scale does not stretch
// it: the tower's box stays 10.6 high although its model is scaled by 2.65.
void AddGroupCollider(engine::GameObject* group, const Vector3& center, const Vector3& size) {
  engine::Ref<engine::BoxCollider> box = group->AddComponent<engine::BoxCollider>();
  if (!box) return;
  box->SetCenter(center);
  box->SetSize(size);
}

/// The authored model at `path`, when it loads, as `name` in `group` in `material`, and the group's box collider.
bool PlaceAuthored(std::string_view path, engine::GameObject* group, std::string name, float scale,
                   const std::shared_ptr<engine::Material>& material, const Vector3& center, const Vector3& size) {
  const engine::TemplateRef model = engine::Resources::LoadTemplate(path);
  // Leaves before the group is touched, so the caller can fill the same group with its primitive
  // pieces.
  if (!model) return false;
  LegacyBuild::ApplyMaterial(PlaceModel(model, group->transform(), std::move(name), scale), material);
  AddGroupCollider(group, center, size);
  return true;
}

}  // namespace

void RedlineAirstripPrototype::Build() {
  engine::GameObject* host = gameObject();
  // Returning here also leaves the material members alone, so they still point at the materials
  // the existing pieces use.
  if (LegacyBuild::Child(host, kRootName)) return;
  engine::Transform* r =
      LegacyBuild::Empty(host->transform(), std::string(kRootName), {155.0f, 0.0f, -120.0f})->transform();

  // The materials must exist before the first piece: Block takes the pointer as it is at the call,
  // and a piece given null keeps its default material.
  asphalt = Mat({0.18f, 0.19f, 0.19f});
  sand = Mat({0.48f, 0.39f, 0.27f});
  metal = Mat({0.27f, 0.30f, 0.31f});
  red = Mat({0.48f, 0.18f, 0.12f});

  // A centre at -0.2 with a height of 0.4 puts the top of the ground at 0, the level the other
  // heights count from.
  Block(r, "AirfieldGround", {0.0f, -0.2f, 0.0f}, {190.0f, 0.4f, 105.0f}, sand, true);
  Block(r, "Runway", {0.0f, 0.03f, 0.0f}, {170.0f, 0.12f, 18.0f}, asphalt, true);
  BuildMarks(r);
  for (const Vector3& p : {Vector3(-45.0f, 0.0f, 30.0f), Vector3(5.0f, 0.0f, 30.0f), Vector3(55.0f, 0.0f, 30.0f)}) {
    BuildHangar(r, p);
  }
  BuildTower(r);
  BuildGuardhouse(r, {-78.0f, 0.0f, -42.0f}, 25.0f);
  BuildGuardhouse(r, {78.0f, 0.0f, 42.0f}, 205.0f);
  BuildWrecks(r);
  BuildCover(r);
  SpawnLoot(r);
}

void RedlineAirstripPrototype::BuildMarks(engine::Transform* r) {
  // Gives 15 marks, from -70 to 70. The runway's top is 0.03 + 0.06 = 0.09 and a mark's underside
  // is 0.11 - 0.02 = 0.09, so the marks lie on the surface. Mat is called once per mark, so they
  // share no material.
  for (int x = -70; x <= 70; x += 10) {
    Block(r, "RunwayMark", {static_cast<float>(x), 0.11f, 0.0f}, {4.0f, 0.04f, 0.45f}, Mat(Color::white()), false);
  }
}

void RedlineAirstripPrototype::BuildHangar(engine::Transform* r, const Vector3& p) {
  engine::Transform* group = LegacyBuild::Empty(r, "Hangar", p)->transform();
  const engine::TemplateRef model = engine::Resources::LoadTemplate(kHangarModel);
  if (model) {
    ApplyMaterial(PlaceModel(model, group, "QAM_Hangar_Authored", 1.0f), metal);
    // These three walls repeat the centres and sizes of the Back, Left and Right blocks in the
    // other branch, so both forms block movement alike there. Neither branch puts a wall on the +z
    // side, which keeps the front open.
    InvisibleCollider(group, "BackCollider", {0.0f, 4.5f, -9.0f}, {28.0f, 9.0f, 0.35f});
    InvisibleCollider(group, "LeftCollider", {-14.0f, 4.5f, 0.0f}, {0.35f, 9.0f, 18.0f});
    InvisibleCollider(group, "RightCollider", {14.0f, 4.5f, 0.0f}, {0.35f, 9.0f, 18.0f});
    // Spans 9.0 to 10.0 in height, while the primitive slab below spans 8.8 to 9.2, so the two
    // roofs are not interchangeable.
    InvisibleCollider(group, "RoofCollider", {0.0f, 9.5f, 0.0f}, {28.5f, 1.0f, 18.5f});
  } else {
    Block(group, "Floor", {0.0f, 0.1f, 0.0f}, {28.0f, 0.2f, 18.0f}, asphalt, true);
    Block(group, "Back", {0.0f, 4.5f, -9.0f}, {28.0f, 9.0f, 0.35f}, metal, true);
    Block(group, "Left", {-14.0f, 4.5f, 0.0f}, {0.35f, 9.0f, 18.0f}, metal, true);
    Block(group, "Right", {14.0f, 4.5f, 0.0f}, {0.35f, 9.0f, 18.0f}, metal, true);
    Block(group, "Roof", {0.0f, 9.0f, 0.0f}, {28.5f, 0.4f, 18.5f}, metal, true);
  }
  // The first crate at -3, then alternating -3 and 3.
  constexpr std::array<float, 6> kCrateZ = {-3.0f, -3.0f, 3.0f, -3.0f, 3.0f, -3.0f};
  // Runs for both forms of the hangar. The x values are -10, -6, -2, 2, 6 and 10.
  for (int k = 0; k < 6; ++k) {
    Block(group, "Crate", {-10.0f + 4.0f * static_cast<float>(k), 0.8f, kCrateZ[static_cast<std::size_t>(k)]},
          {2.2f, 1.6f, 2.2f}, red, true);
  }
}

void RedlineAirstripPrototype::BuildTower(engine::Transform* r) {
  engine::GameObject* group = LegacyBuild::Empty(r, "ControlTower", {70.0f, 0.0f, -30.0f});
  // The box reaches from 0 to 10.6, since its centre is at half its height.
  if (PlaceAuthored(kTowerModel, group, "QAM_Watchtower_Authored", 2.65f, metal, {0.0f, 5.3f, 0.0f},
                    {5.2f, 10.6f, 5.2f})) {
    return;
  }
  Block(group->transform(), "Base", {0.0f, 4.0f, 0.0f}, {7.0f, 8.0f, 7.0f}, metal, true);
  Block(group->transform(), "Cab", {0.0f, 9.0f, 0.0f}, {10.0f, 3.0f, 10.0f}, red, true);
  Block(group->transform(), "Roof", {0.0f, 10.7f, 0.0f}, {11.0f, 0.3f, 11.0f}, metal, true);
}

// `yaw` is in degrees and turns the group, so the model, its box or the fallback block turn with
// it. The box and the fallback have the same centre and size.
void RedlineAirstripPrototype::BuildGuardhouse(engine::Transform* r, const Vector3& p, float yaw) {
  engine::GameObject* group = LegacyBuild::Empty(r, "Guardhouse", p, yaw);
  if (PlaceAuthored(kGuardhouseModel, group, "QAM_Guardhouse_Authored", 1.0f, metal, {0.0f, 1.6f, 0.0f},
                    {4.8f, 3.2f, 3.6f})) {
    return;
  }
  Block(group->transform(), "GuardhouseFallback", {0.0f, 1.6f, 0.0f}, {4.8f, 3.2f, 3.6f}, metal, true);
}

void RedlineAirstripPrototype::BuildWrecks(engine::Transform* r) {
  // Wrecks stand 30 apart from x -60 to 60, odd ones at z -10 and even ones at -28, each turned 37
  // degrees more than the last: number 2 is at (0, 0.9, -28) with yaw 74.
  for (int i = 0; i < 5; ++i) {
    const Vector3 p(30.0f * static_cast<float>(i) - 60.0f, 0.9f, i % 2 == 1 ? -10.0f : -28.0f);
    engine::Transform* wreck = LegacyBuild::Empty(r, "AircraftWreck", p, 37.0f * static_cast<float>(i))->transform();
    Block(wreck, "Body", Vector3::zero(), {8.0f, 1.4f, 1.5f}, metal, true);
    Block(wreck, "Wing", Vector3::zero(), {2.0f, 0.25f, 8.0f}, red, true);
  }
}

void RedlineAirstripPrototype::BuildCover(engine::Transform* r) {
  // Spread multiplies the index by its first argument, wraps at the third and subtracts the
  // fourth: barrier 3 gets x = 57 - 80 = -23 and z = 69 - 42 = 27.
  for (int i = 0; i < 26; ++i) {
    engine::GameObject* barrier =
        Block(r, "Barrier", {LegacyBuild::Spread(19, i, 160, 80), 0.65f, LegacyBuild::Spread(23, i, 84, 42)},
              {2.8f, 1.3f, 0.7f}, i % 3 == 0 ? red : metal, true);
    // Block always builds unrotated, so the turn comes afterwards. Yaw runs through 0 to 150 in
    // steps of 30; red barriers, at multiples of 3, get 0 or 90.
    barrier->transform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, static_cast<float>(i % 6) * 30.0f, 0.0f));
  }
}

void RedlineAirstripPrototype::SpawnLoot(engine::Transform* r) {
  const engine::TemplateRef crate = engine::Resources::LoadTemplate(kLootCrateModel);
  for (int i = 0; i < kLootCount; ++i) {
    const Vector3 p(LegacyBuild::Spread(21, i, 150, 75), 0.45f, LegacyBuild::Spread(31, i, 78, 38));
    const std::string name = "airstrip_loot_" + std::to_string(i);
    engine::GameObject* loot = nullptr;
    if (crate) {
      loot = PlaceModel(crate, r, name, 0.45f);
      if (loot) {
        loot->transform()->SetLocalPosition(p);
        ApplyMaterial(loot, red);
        // Needed before MakeLoot, because the pickup has to end up with a trigger collider on its
        // own object.
        if (!loot->GetComponent<engine::Collider>()) loot->AddComponent<engine::BoxCollider>();
      }
    }
    // Covers both a template that did not load and an instance that could not be made. The null
    // material leaves the cube in its default one.
    if (!loot)
      loot = LegacyBuild::Piece(PrimitiveType::Cube, r, name, p, Vector3(0.4f, 0.4f, 0.4f), Vector3::zero(), nullptr,
                                true);
    // Both amounts are passed for each pickup, but the item takes just the one of its type: ammo
    // gets 55 rounds, armor 35 points, a medkit neither.
    LegacyBuild::MakeLoot(loot, LegacyBuild::CycleType(i, 6), kLootAmmo, kLootArmor);
  }
}

engine::GameObject* RedlineAirstripPrototype::InvisibleCollider(engine::Transform* parent, std::string name,
                                                                const Vector3& center, const Vector3& size) {
  // The offset goes into the object's position and the box stays centred on it, so `center` must
  // not be applied to the box again.
  engine::GameObject* go = LegacyBuild::Empty(parent, std::move(name), center);
  AddGroupCollider(go, Vector3::zero(), size);
  return go;
}

void RedlineAirstripPrototype::ApplyMaterial(engine::GameObject* root,
                                             const std::shared_ptr<engine::Material>& material) {
  LegacyBuild::ApplyMaterial(root, material);
}

engine::GameObject* RedlineAirstripPrototype::Block(engine::Transform* p, std::string n, const Vector3& pos,
                                                    const Vector3& scale, std::shared_ptr<engine::Material> m,
                                                    bool col) {
  return LegacyBuild::Piece(PrimitiveType::Cube, p, std::move(n), pos, scale, Vector3::zero(), std::move(m), col);
}

std::shared_ptr<engine::Material> RedlineAirstripPrototype::Mat(const Color& c) {
  return LegacyBuild::MobileSafeMaterial(c);
}

}  // namespace Zor::World
