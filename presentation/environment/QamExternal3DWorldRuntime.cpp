/*
 * Replaces the plain blocks of a match scene with template models and textured materials, choosing
 * what to do from each object's name. A scene load starts a series of passes, and each pass runs
 * Apply over a fresh list of objects. Apply either sets a surface material, hides a renderer or
 * calls one of the replacers, which build a model, fit it to the bounds of the old renderer and
 * only then switch that renderer off. The passes repeat, so a replacer first looks for its earlier
 * result by name. Materials come from a cache with one entry per slot, shared by all replacers.
 */
#include "presentation/environment/QamExternal3DWorldRuntime.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Text.h"
#include "match/MatchSeeding.h"
#include "presentation/common/PresentationPasses.h"
#include "presentation/common/SceneService.h"
#include "presentation/environment/EnvironmentLayerTools.h"

namespace Zor::Presentation {

namespace {

using engine::Bounds;
using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using Tools = EnvironmentLayerTools;
using Slot = QamExternal3DWorldRuntime::Slot;
using Runtime = QamExternal3DWorldRuntime;

// Count must stay the last value of Slot, since it gives the length of both the cache and the
// table. A new slot also needs a row in kSpecs at the same position.
constexpr std::size_t kSlotCount = static_cast<std::size_t>(Slot::Count);

struct State {
  // Entries start out null and are filled by Material on first request; null therefore means that
  // the slot has yet to be built.
  std::array<std::shared_ptr<engine::Material>, kSlotCount> slots;
};

State& Slots() { return engine::PerApplication<State>(); }

constexpr std::string_view kSand = "Textures/QAM/External3D/sand_03/sand_03_diff_1k";
constexpr std::string_view kConcreteTexture = "Textures/QAM/External3D/concrete/concrete_diff_1k";
constexpr Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

struct SlotSpec {
  std::string_view name;
  Color color;
  std::string_view texture;
  Vector2 scale;
};

// In the order of Slot; the double-sided and cut-out factories hold their fallbacks' names and colours here.
const SlotSpec kSpecs[kSlotCount] = {
    {"QAM_EXT_Terrain", kWhite, kSand, {22, 22}},
    {"QAM_EXT_Road", {0.7f, 0.63f, 0.52f, 1}, kSand, {7, 2}},
    {"QAM_EXT_DirtRoad", {1, 0.91f, 0.76f, 1}, kSand, {7, 2}},
    {"QAM_EXT_Industrial", kWhite, "Textures/QAM/External3D/Vantly/industrial-muted", {1, 1}},
    {"QAM_EXT_Boulder", kWhite, "Models/QAM/External3D/Environment/boulder_01/textures/boulder_01_diff_1k", {1, 1}},
    {"QAM_EXT_Barrier",
     kWhite,
     "Models/QAM/External3D/Environment/concrete_road_barrier/textures/concrete_road_barrier_diff_1k",
     {1, 1}},
    {"QAM_EXT_Crate",
     kWhite,
     "Models/QAM/External3D/Environment/wooden_military_crate/textures/wooden_military_crate_diff_1k",
     {1, 1}},
    {"QAM_EXT_Barrel", kWhite, "Models/QAM/External3D/Environment/barrel_03/textures/barrel_03_diff_1k", {1, 1}},
    {"QAM_EXT_Metal", kWhite, "Textures/QAM/External3D/rusty_metal_05/rusty_metal_05_diff_1k", {2, 2}},
    {"QAM_BuildingInterior", {0.205f, 0.175f, 0.145f, 1}, "", {1, 1}},
    {"QAM_BuildingGlass", {0.28f, 0.34f, 0.36f, 1}, "", {1, 1}},
    {"QAM_DeadTreeVisual",
     kWhite,
     "Models/QAM/External3D/Nature/dead_tree_trunk/textures/dead_tree_trunk_diff_1k",
     {1, 1}},
    {"QAM_QuiverTrunk", kWhite, "Models/QAM/External3D/Nature/quiver_tree_01/quiver_tree_01_trunk_diff_1k", {1, 1}},
    {"QAM_FactoryBrickFallback", kWhite, "Textures/QAM/External3D/PolyHavenFactory/brick_diff_1k", {2.4f, 1.6f}},
    {"QAM_FactoryConcreteFallback", {0.78f, 0.72f, 0.62f, 1}, kConcreteTexture, {2.1f, 1.6f}},
    {"QAM_QuiverLeafFallback",
     {0.25f, 0.34f, 0.12f, 1},
     "Models/QAM/External3D/Nature/quiver_tree_01/quiver_tree_01_leaf_diff_1k",
     {1, 1}},
    {"QAM_PalmLeaves", {0.2f, 0.34f, 0.12f, 1}, "", {1, 1}},
    {"QAM_PalmBark", {0.31f, 0.2f, 0.1f, 1}, "", {1, 1}},
    {"QAM_EXT_Concrete", kWhite, kConcreteTexture, {3, 2}},
    {"QAM_EXT_Suburban", kWhite, "Textures/QAM/External3D/Vantly/suburban-muted", {1, 1}},
};

// Looks at the object itself and not at its children, and passes a null object through as a null
// renderer, so lookups that may fail can be nested in the call.
engine::Renderer* OwnRenderer(const engine::GameObject* go) {
  return go ? go->GetComponent<engine::Renderer>() : nullptr;
}

void SwitchOff(engine::Renderer* r) {
  if (r) r->SetEnabled(false);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return engine::ToUpperInvariant(text).find(engine::ToUpperInvariant(part)) != std::string::npos;
}

/// An instance of a template at the top of the hierarchy, named, moved under `parent` keeping its world values.
engine::GameObject* InstanceUnder(const engine::TemplateRef& source, const std::string& name,
                                  engine::Transform* parent) {
  engine::GameObject* model = engine::Instantiate(source);
  if (!model) return nullptr;
  model->SetName(name);
  if (parent) model->transform()->SetParent(parent, true);
  return model;
}

Vector3 BottomCentre(const Bounds& b) { return {b.center.x, b.min().y, b.center.z}; }

}  // namespace

const std::array<std::string_view, 4> QamExternal3DWorldRuntime::IndustrialBuildingPaths = {
    "Models/QAM/External3D/Buildings/Industrial/building-a", "Models/QAM/External3D/Buildings/Industrial/building-f",
    "Models/QAM/External3D/Buildings/Industrial/building-l", "Models/QAM/External3D/Buildings/Industrial/building-r"};
const std::array<std::string_view, 4> QamExternal3DWorldRuntime::SuburbanBuildingPaths = {
    "Models/QAM/External3D/Buildings/Suburban/building-type-a",
    "Models/QAM/External3D/Buildings/Suburban/building-type-d",
    "Models/QAM/External3D/Buildings/Suburban/building-type-j",
    "Models/QAM/External3D/Buildings/Suburban/building-type-n"};

void QamExternal3DWorldRuntime::Bootstrap() {}

QamExternal3DWorldRuntime* QamExternal3DWorldRuntime::Activate() {
  return InstallSceneService<QamExternal3DWorldRuntime>("QAM_External3DWorldRuntime",
                                                        &QamExternal3DWorldRuntime::OnSceneLoaded);
}

QamExternal3DWorldRuntime* QamExternal3DWorldRuntime::Instance() {
  return engine::Singleton<QamExternal3DWorldRuntime>::Get().get();
}

// Must name the same handler as Activate, because the two calls form a pair.
void QamExternal3DWorldRuntime::OnDestroy() { ReleaseSceneService(this, &QamExternal3DWorldRuntime::OnSceneLoaded); }

void QamExternal3DWorldRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  const PassSchedule schedule = MatchPasses(Passes, PassIntervalSeconds, true);
  // The pass number is ignored, because Apply works from what it finds in the scene. Objects that
  // appear after one pass are picked up by the next.
  StartCoroutine(RunPasses(schedule, [](int) { Apply(); }));
}

void QamExternal3DWorldRuntime::Apply() {
  // Looked up once per pass, so all coarse roads in a pass are treated alike; if the surfaces
  // appear later, a later pass hides the roads.
  const bool roadSurfaces = engine::GameObject::Find("QAM_V2_ROAD_SURFACES") != nullptr;
  std::vector<engine::GameObject*> objects;
  // The objects are collected before any is handled, because the replacers create new ones and the
  // walk must not run over a set that grows under it.
  for (engine::Transform* t : engine::FindObjectsOfType<engine::Transform>(true)) objects.push_back(t->gameObject());
  for (engine::GameObject* go : objects) {
    if (go->IsDestroyed()) continue;
    const std::string& name = go->name();
    if (name == "ENV_TERRAIN") {
      // The coarse roads also begin with "ROAD_", so their test has to come before the general
      // one. Without the detailed road surfaces they fall through to it and are textured like
      // other roads.
      ApplySurface(go, Material(Slot::Terrain));
    } else if (IsCoarseRoad(name) && roadSurfaces) {
      DisableRenderer(go);
    } else if (name.starts_with("ROAD_")) {
      const bool dirt = name.starts_with("ROAD_DROP") || name.starts_with("ROAD_POI4");
      ApplySurface(go, Material(dirt ? Slot::DirtRoad : Slot::Road));
    } else if (name.starts_with("BUILDING_")) {
      ReplaceBuilding(go);
    } else if (name.starts_with("ROOF_")) {
      // A roof is only hidden here, because ReplaceBuilding adds its own roof piece to the shell.
      DisableRenderer(go);
    } else if (name == "LANDMARK_TOWER") {
      // The tower is the one visual scaled by a single factor, which keeps its proportions; rocks
      // and covers are stretched to fill the old block.
      ReplaceVisual(go, WaterTowerPath, ExternalPrefix, Material(Slot::Industrial), true);
    } else if (name.starts_with("TREE_TRUNK_")) {
      ReplaceTree(go);
    } else if (name.starts_with("TREE_CROWN_")) {
      DisableRenderer(go);
    } else if (name.starts_with("ROCK_")) {
      ReplaceVisual(go, BoulderPath, ExternalPrefix, Material(Slot::Boulder), false);
    } else if (name.starts_with("CENTRAL_COVER_")) {
      ReplaceVisual(go, BarrierPath, ExternalPrefix, Material(Slot::Barrier), false);
    } else if (name.starts_with("COVER_")) {
      ReplaceCover(go);
    }
  }
}

bool QamExternal3DWorldRuntime::IsCoarseRoad(std::string_view name) {
  return name == "ROAD_MAIN_EW" || name == "ROAD_MAIN_NS" || name == "ROAD_DIAGONAL";
}

void QamExternal3DWorldRuntime::DisableRenderer(engine::GameObject* owner) { SwitchOff(OwnRenderer(owner)); }

void QamExternal3DWorldRuntime::ApplySurface(engine::GameObject* root,
                                             const std::shared_ptr<engine::Material>& material) {
  if (!root || !material) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) r->SetSharedMaterial(material);
  Tools::CastAndReceiveShadows(root);
}

void QamExternal3DWorldRuntime::ApplyMaterial(engine::GameObject* root,
                                              const std::shared_ptr<engine::Material>& material) {
  if (!root || !material) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    // Each material slot of the renderer gets the same material, so no part of a model keeps its
    // imported one. A renderer with an empty list still gets one entry.
    const std::size_t slots = std::max<std::size_t>(1, r->sharedMaterials().size());
    r->SetSharedMaterials(std::vector<std::shared_ptr<engine::Material>>(slots, material));
  }
  Tools::CastAndReceiveShadows(root);
}

// Chooses a material for each slot separately, as trunk and leaves can share one renderer. The
// choice reads the names of the current materials, so it must run before anything overwrites them
// with names that lack "leaf". The cached leaf material and its fallback both contain the word, so
// a repeated call would sort them the same way.
void QamExternal3DWorldRuntime::ApplyNaturalTreeMaterials(engine::GameObject* root, std::string_view sourcePath) {
  if (!root) return;
  const bool quiver = ContainsIgnoringCase(sourcePath, "quiver_tree");
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    std::vector<std::shared_ptr<engine::Material>> slots = r->sharedMaterials();
    if (slots.empty()) slots.resize(1);
    const bool leafObject = ContainsIgnoringCase(r->gameObject()->name(), "leaf");
    for (std::shared_ptr<engine::Material>& slot : slots) {
      if (!quiver) {
        slot = Material(Slot::DeadTree);
      } else {
        const bool leaf = (slot && ContainsIgnoringCase(slot->name(), "leaf")) || leafObject;
        slot = Material(leaf ? Slot::QuiverLeaf : Slot::QuiverTrunk);
      }
    }
    r->SetSharedMaterials(std::move(slots));
    r->SetShadowCastingMode(engine::ShadowCastingMode::On);
    r->SetReceiveShadows(true);
  }
}

std::optional<Bounds> QamExternal3DWorldRuntime::TryGetBounds(const engine::GameObject* root) {
  return Tools::UnitedBounds(root);
}

// Scales each axis by its own ratio, then measures again after each change, because scaling about
// the pivot moves the bounds. Models without bounds are left alone.
void QamExternal3DWorldRuntime::FitToBounds(engine::GameObject* model, const Bounds& target) {
  const auto bounds = TryGetBounds(model);
  if (!bounds) return;
  engine::Transform* t = model->transform();
  const Vector3 size = bounds->size();
  const Vector3 want = target.size();
  // The floor of 0.001 avoids dividing by zero for a flat model, and the clamp keeps the scale
  // from vanishing or exploding.
  auto factor = [](float wanted, float have) { return std::clamp(wanted / std::max(0.001f, have), 0.02f, 20.0f); };
  const Vector3 scale = t->localScale();
  t->SetLocalScale(
      {scale.x * factor(want.x, size.x), scale.y * factor(want.y, size.y), scale.z * factor(want.z, size.z)});
  if (auto scaled = TryGetBounds(model)) t->SetPosition(t->position() + (target.center - scaled->center));
  // Matters when a factor was clamped. A model 0.1 high for a target from 0 to 4 would need a
  // factor of 40 but gets 20, so it is 2 high; centring puts it from 1 to 3, and this step lowers
  // it to stand from 0 to 2.
  if (auto centred = TryGetBounds(model))
    t->SetPosition(t->position() + Vector3(0, target.min().y - centred->min().y, 0));
}

void QamExternal3DWorldRuntime::FitToBoundsUniform(engine::GameObject* model, const Bounds& target) {
  const auto bounds = TryGetBounds(model);
  if (!bounds) return;
  engine::Transform* t = model->transform();
  const Vector3 size = bounds->size();
  const Vector3 want = target.size();
  // The smallest ratio wins, so the model stays inside the target on all axes unless the clamp
  // takes effect. A 2 x 4 x 2 model in a 3 x 10 x 3 target has the ratios 1.5, 2.5 and 1.5 and
  // becomes 3 x 6 x 3.
  const float f = std::clamp(std::min({want.x / std::max(0.001f, size.x), want.y / std::max(0.001f, size.y),
                                       want.z / std::max(0.001f, size.z)}),
                             0.02f, 12.0f);
  t->SetLocalScale(t->localScale() * f);
  // Aligns the middle of the base instead of the centre, so a model lower than its target stands
  // on the ground with the gap above it.
  if (auto scaled = TryGetBounds(model)) t->SetPosition(t->position() + (BottomCentre(target) - BottomCentre(*scaled)));
}

// Clears the sign bit, so the result is never negative and can go straight into a remainder.
std::int32_t QamExternal3DWorldRuntime::StableNameHash(std::string_view value) {
  if (value.empty()) return 17;
  return BattleRoyale::MatchSeeding::StableHash(value, 17) & 0x7fffffff;
}

// Picks an index from 0 to count - 1 that depends only on the name, so later passes choose the
// same model. It folds negative hashes with abs, unlike StableNameHash, and the two are not
// interchangeable: for a hash of -5 and a count of 3 this gives 2, while masking the sign bit
// gives 0.
int QamExternal3DWorldRuntime::StableChoice(std::string_view value, int count) {
  if (count < 2) return 0;
  const std::int32_t h = BattleRoyale::MatchSeeding::StableHash(value, 17);
  // The absolute value of INT_MIN does not fit in an int, so this hash is handled before abs is
  // called.
  if (h == INT_MIN) return 0;
  return std::abs(h) % count;
}

int QamExternal3DWorldRuntime::BuildingFloors(float height) {
  // A height of 7.5 gives 2.5 and rounds to 2, while 10.5 gives 3.5, rounds to 4 and is then
  // limited to 3. A height of 1 rounds to 0 and is raised to 1.
  const float floors = std::nearbyint(height / 3.0f);  // the default rounding: halves to even
  // Has to come before the cast, since converting NaN to int is undefined and the clamp would let
  // it through.
  if (!std::isfinite(floors)) return 1;
  return static_cast<int>(std::clamp(floors, 1.0f, 3.0f));
}

// Puts a model in the place of one block. When the template cannot be loaded, the block stays
// visible and the next pass tries again.
void QamExternal3DWorldRuntime::ReplaceVisual(engine::GameObject* owner, std::string_view resourcePath,
                                              std::string_view prefix,
                                              const std::shared_ptr<engine::Material>& material, bool preserveAspect) {
  engine::Renderer* own = OwnRenderer(owner);
  if (!own) return;
  const std::string name = std::string(prefix) + owner->name();
  // The name is the only record that the work is done, so owner names need to be unique: a second
  // owner with the same name would just be hidden.
  if (engine::GameObject::Find(name)) {
    own->SetEnabled(false);
    return;
  }
  const engine::TemplateRef source = engine::Resources::LoadTemplate(resourcePath);
  if (!source) return;
  const Bounds target = own->bounds();
  engine::GameObject* model = InstanceUnder(source, name, owner->transform()->parent());
  if (!model) return;
  model->transform()->SetPositionAndRotation(owner->transform()->position(), owner->transform()->rotation());
  // The scale starts from one so that the fit below measures the plain model under its parent. The
  // fit multiplies this scale, so it must come after the reset.
  model->transform()->SetLocalScale(Vector3::one());
  // The model is there to be seen only; the owner's object remains in the scene, and its own
  // colliders are not touched.
  Tools::DisableColliders(model);
  ApplyMaterial(model, material);
  if (preserveAspect) {
    FitToBoundsUniform(model, target);
  } else {
    FitToBounds(model, target);
  }
  own->SetEnabled(false);
}

void QamExternal3DWorldRuntime::ReplaceCover(engine::GameObject* owner) {
  if (!owner) return;
  switch (StableChoice(owner->name(), 3)) {
    case 0:
      ReplaceVisual(owner, CratePath, ExternalPrefix, Material(Slot::Crate), false);
      break;
    case 1:
      ReplaceVisual(owner, BarrierPath, ExternalPrefix, Material(Slot::Barrier), false);
      break;
    default:
      ReplaceVisual(owner, BarrelPath, ExternalPrefix, Material(Slot::Barrel), false);
      break;
  }
}

void QamExternal3DWorldRuntime::ReplaceTree(engine::GameObject* trunk) {
  engine::Renderer* trunkRenderer = OwnRenderer(trunk);
  if (!trunkRenderer) return;
  const std::string& trunkName = trunk->name();
  // The prefix "TREE_TRUNK_" is 11 characters long, so "TREE_TRUNK_07" gives "07", which leads to
  // the crown "TREE_CROWN_07" under the same parent and to the model name "QAM_EXT_TREE_07".
  const std::string suffix = trunkName.size() > 11 ? trunkName.substr(11) : std::string();
  engine::Transform* parent = trunk->transform()->parent();
  engine::Renderer* crownRenderer = OwnRenderer(Tools::DirectChild(parent, "TREE_CROWN_" + suffix));
  const std::string name = "QAM_EXT_TREE_" + suffix;
  if (engine::GameObject::Find(name)) {
    trunkRenderer->SetEnabled(false);
    SwitchOff(crownRenderer);
    return;
  }
  Bounds target = trunkRenderer->bounds();
  // One model stands for both trunk and crown, so it is fitted to their joint bounds. The pass may
  // already have hidden the crown, which is why its enabled state is not asked for.
  if (crownRenderer) target.Encapsulate(crownRenderer->bounds());
  const std::string_view path = StableChoice(trunkName, 2) == 1 ? DeadTreePath : QuiverTreePath;
  const engine::TemplateRef source = engine::Resources::LoadTemplate(path);
  if (!source) return;
  engine::GameObject* model = InstanceUnder(source, name, parent);
  if (!model) return;
  // The trunk's rotation is dropped so that the new tree stands upright.
  model->transform()->SetPositionAndRotation(trunk->transform()->position(), Quaternion::identity());
  model->transform()->SetLocalScale(Vector3::one());
  Tools::DisableColliders(model);
  ApplyNaturalTreeMaterials(model, path);
  FitToBoundsUniform(model, target);
  trunkRenderer->SetEnabled(false);
  SwitchOff(crownRenderer);
}

// Builds a shell around the bounds of the old block: an inner core, eight wall modules per floor
// and a roof slab. The layout follows the world axes, as the bounds do, and does not use the
// owner's rotation.
void QamExternal3DWorldRuntime::ReplaceBuilding(engine::GameObject* owner) {
  engine::Renderer* own = OwnRenderer(owner);
  if (!own) return;
  const std::string name = "QAM_EXT_BUILDING_" + owner->name();
  if (engine::GameObject::Find(name)) {
    own->SetEnabled(false);
    return;
  }
  const Bounds box = own->bounds();
  const Vector3 c = box.center;
  const Vector3 size = box.size();
  const float top = c.y + size.y / 2.0f;
  const float bottom = c.y - size.y / 2.0f;

  engine::GameObject* building = engine::GameObject::Create(name);
  engine::Transform* holder = building->transform();
  if (engine::Transform* parent = owner->transform()->parent()) holder->SetParent(parent, true);
  // The pieces get their places from world bounds, so the holder sits at the world origin and not
  // at the building.
  holder->SetPosition(Vector3::zero());

  const int floors = BuildingFloors(size.y);
  // The floors share the height evenly. A block 6 high has two floors of 3, whose wall centres lie
  // 1.5 and 4.5 above its base.
  const float floorHeight = size.y / static_cast<float>(floors);
  // Two of the three remainders give brick and one gives concrete. The material is fetched once
  // and shared by all walls of the building.
  const auto facade = Material(StableNameHash(owner->name()) % 3 != 0 ? Slot::FactoryBrick : Slot::FactoryConcrete);

  // The core is narrower than the shell, so it stays clear of the walls: for a width of 12 it is
  // 8.64 wide, leaving 1.68 on each side.
  Tools::Piece(engine::PrimitiveType::Cube, holder, name + "_INTERIOR", c, Quaternion::identity(),
               {0.72f * size.x, 0.88f * size.y, 0.72f * size.z}, Material(Slot::BuildingInterior), false);
  for (int i = 0; i < floors; ++i) {
    const float y = bottom + floorHeight * (static_cast<float>(i) + 0.5f);
    // Each side holds two modules of half its length, centred a quarter of the length from the
    // middle. A side of 12 around x = 0 gets modules 6 wide at -3 and 3.
    for (float x : {c.x - size.x / 4.0f, c.x + size.x / 4.0f}) {
      // A building has a single door, on the ground floor in the lower x half of its low z side.
      const bool door = i == 0 && x < c.x;
      PlaceWallModule(holder, door ? FactoryDoorWallPath : FactoryWindowWallPath, {x, y, c.z - size.z / 2.0f},
                      Quaternion::Euler(0, 0, 0), size.x / 2.0f, floorHeight, facade);
      PlaceWallModule(holder, FactoryWindowWallPath, {x, y, c.z + size.z / 2.0f}, Quaternion::Euler(0, 180, 0),
                      size.x / 2.0f, floorHeight, facade);
    }
    for (float z : {c.z - size.z / 4.0f, c.z + size.z / 4.0f}) {
      PlaceWallModule(holder, FactoryWindowWallPath, {c.x - size.x / 2.0f, y, z}, Quaternion::Euler(0, 90, 0),
                      size.z / 2.0f, floorHeight, facade);
      PlaceWallModule(holder, FactoryWindowWallPath, {c.x + size.x / 2.0f, y, z}, Quaternion::Euler(0, -90, 0),
                      size.z / 2.0f, floorHeight, facade);
    }
  }
  // The slab is 0.18 thick and centred 0.09 above the top, so its underside rests exactly on the
  // walls. The factor of 1.04 makes it overhang by 2 percent of the length at each edge.
  engine::GameObject* roof =
      Tools::Piece(engine::PrimitiveType::Cube, holder, name + "_ROOF", {c.x, top + 0.09f, c.z}, Quaternion::identity(),
                   {1.04f * size.x, 0.18f, 1.04f * size.z}, Material(Slot::Metal), false);
  Tools::CastAndReceiveShadows(roof);
  own->SetEnabled(false);
}

void QamExternal3DWorldRuntime::PlaceWallModule(engine::Transform* parent, std::string_view path, const Vector3& center,
                                                const Quaternion& rotation, float desiredWidth, float desiredHeight,
                                                const std::shared_ptr<engine::Material>& material) {
  const engine::TemplateRef source = engine::Resources::LoadTemplate(path);
  if (!source) return;
  // Takes the part after the last slash. Without a slash, npos + 1 wraps to 0 and the whole path
  // is used.
  const std::string_view leaf = path.substr(path.find_last_of('/') + 1);
  engine::GameObject* module = InstanceUnder(source, "QAM_EXT_WALL_" + std::string(leaf), parent);
  if (!module) return;
  engine::Transform* t = module->transform();
  // The module is measured unrotated and at scale one, so that its world bounds line up with its
  // own axes and the ratios below can be set directly as the scale.
  t->SetPositionAndRotation(Vector3::zero(), Quaternion::identity());
  t->SetLocalScale(Vector3::one());
  Tools::DisableColliders(module);
  ApplyMaterial(module, material);
  const auto bounds = TryGetBounds(module);
  if (!bounds) return;
  const Vector3 s = bounds->size();
  // The template lies flat: x is its width, y its thickness and z its height. One measuring 2 x
  // 0.1 x 3 for a wall 6 wide and 3 high gets the scale 3, 1.4, 1, which makes it 0.14 thick.
  t->SetLocalScale(
      {desiredWidth / std::max(0.001f, s.x), 0.14f / std::max(0.0005f, s.y), desiredHeight / std::max(0.001f, s.z)});
  // The tilt of -90 degrees is applied first and stands the flat module up; the turn towards its
  // side of the building follows. Swapping the factors would tilt the sides about the wrong axis.
  t->SetPositionAndRotation(center, rotation * Quaternion::Euler(-90, 0, 0));
  // The template's pivot need not be its middle, so the placed bounds are measured once more and
  // shifted onto the wanted centre.
  if (auto placed = TryGetBounds(module)) t->SetPosition(t->position() + (center - placed->center));

  if (ContainsIgnoringCase(path, "window")) {
    // The offset is turned with the wall. On the low z side it points to +z, and the half turn of
    // the opposite wall reverses it, so on both the pane sits 0.1 inside the wall's centre. The
    // minimum sizes keep it visible on small modules.
    engine::GameObject* glass = Tools::Piece(
        engine::PrimitiveType::Cube, parent, "QAM_EXT_WINDOW_GLASS", center + rotation * Vector3(0, 0, 0.1f), rotation,
        {std::max(0.45f, 0.54f * desiredWidth), std::max(0.55f, 0.46f * desiredHeight), 0.045f},
        Material(Slot::BuildingGlass), false);
    auto* r = OwnRenderer(glass);
    r->SetShadowCastingMode(engine::ShadowCastingMode::Off);
    r->SetReceiveShadows(false);
  } else if (ContainsIgnoringCase(path, "door")) {
    // On a floor 3 high the door is 2.28 high and its centre lies 0.24 below the wall's centre, so
    // its lower edge ends 0.12 above the floor line. The minimum height of 1.6 takes over on
    // floors lower than about 2.1.
    engine::GameObject* door =
        Tools::Piece(engine::PrimitiveType::Cube, parent, "QAM_EXT_METAL_DOOR",
                     center + rotation * Vector3(0, -0.08f * desiredHeight, 0.105f), rotation,
                     {std::max(0.75f, 0.42f * desiredWidth), std::max(1.6f, 0.76f * desiredHeight), 0.075f},
                     Material(Slot::Metal), false);
    Tools::CastAndReceiveShadows(door);
  }
}

// May return null when no material could be made. ApplySurface and ApplyMaterial do nothing with a
// null material, so objects then keep the one they have.
std::shared_ptr<engine::Material> QamExternal3DWorldRuntime::CreateTexturedMaterial(std::string_view name,
                                                                                    const Color& color,
                                                                                    std::string_view texturePath,
                                                                                    const Vector2& textureScale) {
  auto material = Tools::NewMaterial(Tools::LitShader(), name, color);
  if (material) Tools::SetMainAndBaseTexture(*material, Tools::LoadTexture(texturePath), textureScale);
  return material;
}

std::shared_ptr<engine::Material> QamExternal3DWorldRuntime::Material(Slot slot) {
  // Count is not a real slot and would index one past the end of the cache and the table.
  if (slot == Slot::Count) return nullptr;
  // A reference into the cache, so assigning to it below stores the material for later calls. A
  // null result stays null there, and the next request tries again.
  std::shared_ptr<engine::Material>& held = Slots().slots[static_cast<std::size_t>(slot)];
  if (held) return held;
  const SlotSpec& spec = kSpecs[static_cast<std::size_t>(slot)];
  if (slot == Slot::FactoryBrick || slot == Slot::FactoryConcrete) {
    auto shader = Tools::FirstShader({Tools::ShaderSource::Resource("Shaders/QamMobileDoubleSided"),
                                      Tools::ShaderSource::Named("Zor/MobileDoubleSidedLit")});
    // Leaving the fallback out of the cache lets a later call switch to the double-sided shader
    // once it can be found. Until then each call makes a new material.
    if (!shader) return CreateTexturedMaterial(spec.name, spec.color, spec.texture, spec.scale);  // not kept
    const bool brick = slot == Slot::FactoryBrick;
    held = Tools::NewMaterial(shader, brick ? "QAM_FactoryBrick" : "QAM_FactoryConcrete",
                              brick ? kWhite : Color(0.83f, 0.78f, 0.68f, 1.0f));
    if (auto texture = Tools::LoadTexture(spec.texture); texture && held->HasProperty("_MainTex")) {
      // The texture is tiled more than once across a wall, for instance 2.4 by 1.6 times for
      // brick, which needs repeat wrapping; clamping would smear the edge pixels.
      texture->SetWrapMode(engine::TextureWrapMode::Repeat);
      held->SetTexture("_MainTex", texture);
      held->SetTextureScale("_MainTex", spec.scale);
    }
    return held;
  }
  // The leaf follows the same pattern as the factory walls but leaves the texture scale unset, so
  // the scale in its table row counts only for the fallback.
  if (slot == Slot::QuiverLeaf) {
    auto shader = Tools::CutoutShader();
    if (!shader) return CreateTexturedMaterial(spec.name, spec.color, spec.texture, spec.scale);  // not kept
    held = Tools::NewMaterial(shader, "QAM_QuiverLeaf", kWhite);
    if (auto texture = Tools::LoadTexture(spec.texture); texture && held->HasProperty("_MainTex")) {
      texture->SetWrapMode(engine::TextureWrapMode::Repeat);
      held->SetTexture("_MainTex", texture);
    }
    if (held->HasProperty("_Color")) held->SetColor("_Color", kWhite);
    Tools::SetFloatIfPresent(*held, "_Cutoff", 0.42f);
    return held;
  }
  held = CreateTexturedMaterial(spec.name, spec.color, spec.texture, spec.scale);
  return held;
}

}  // namespace Zor::Presentation
