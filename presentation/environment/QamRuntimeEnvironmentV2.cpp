/*
 * Builds a match map from primitives and one generated mesh, with terrain, buildings, rocks and
 * trees placed on one shared height function. A scene load starts repeated passes of
 * EnsureEnvironment: a pass that finds no marked root creates and marks one and runs the builders
 * in turn, while later passes stop at the mark. The builders take their surfaces from Material,
 * which keeps them per application, so a rebuilt map reuses them. Rocks and trees draw from
 * generators with fixed seeds made inside their builders, so repeated builds come out alike.
 */
#include "presentation/environment/QamRuntimeEnvironmentV2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "match/SeededRandom.h"
#include "presentation/common/PresentationPasses.h"
#include "presentation/common/SceneService.h"
#include "presentation/environment/EnvironmentLayerTools.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"

namespace Zor::Presentation {

namespace {

using engine::PrimitiveType;
using engine::Vector3;
using Tools = EnvironmentLayerTools;

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;

// Holds one pointer per Slot value, indexed by the enum's number, so the size of 8 has to grow
// with the enum.
struct State {
  std::array<std::shared_ptr<engine::Material>, 8> slots;
};

State& Slots() { return engine::PerApplication<State>(); }

struct SlotSpec {
  const char* name;
  engine::Color color;
  float metallic;
};

// Rows are picked by the number of the Slot value and must stay in the enum's order; a row moved
// here alone would give pieces another slot's colour.
constexpr SlotSpec kSlotSpecs[] = {
    {"QAM_V2_Terrain", {0.3f, 0.24f, 0.14f, 1.0f}, 0.0f},   {"QAM_V2_Road", {0.075f, 0.07f, 0.065f, 1.0f}, 0.0f},
    {"QAM_V2_Concrete", {0.38f, 0.36f, 0.32f, 1.0f}, 0.0f}, {"QAM_V2_Roof", {0.22f, 0.11f, 0.065f, 1.0f}, 0.0f},
    {"QAM_V2_Metal", {0.14f, 0.16f, 0.16f, 1.0f}, 0.3f},    {"QAM_V2_Rock", {0.28f, 0.26f, 0.23f, 1.0f}, 0.0f},
    {"QAM_V2_Trunk", {0.16f, 0.085f, 0.04f, 1.0f}, 0.0f},   {"QAM_V2_Leaf", {0.11f, 0.25f, 0.075f, 1.0f}, 0.0f},
};

using Slot = QamRuntimeEnvironmentV2::Slot;

// Narrows a random draw to float and holds it in 0 to 1, so that ranges built on it keep their
// ends: 28 + 50 * v stays within 28 to 78.
float Clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

/// World x (or z) of grid line `k` of the terrain.
float GridCoordinate(float k) {
  // 48 steps span 180 m, so grid lines lie 3.75 m apart: k = 0 gives -90 and k = 48 gives 90.
  // Fractions are allowed, and k = 0.5 gives the centre of the first cell, -88.125.
  return k * QamRuntimeEnvironmentV2::Size / static_cast<float>(QamRuntimeEnvironmentV2::Grid - 1) -
         QamRuntimeEnvironmentV2::Size * 0.5f;
}

}  // namespace

void QamRuntimeEnvironmentV2::Bootstrap() {}

QamRuntimeEnvironmentV2* QamRuntimeEnvironmentV2::Activate() {
  return InstallSceneService<QamRuntimeEnvironmentV2>("QAM_RuntimeEnvironmentV2",
                                                      &QamRuntimeEnvironmentV2::OnSceneLoaded);
}

QamRuntimeEnvironmentV2* QamRuntimeEnvironmentV2::Instance() {
  return engine::Singleton<QamRuntimeEnvironmentV2>::Get().get();
}

// Passes the same handler that Activate installed, so that the subscription made there is the one
// released.
void QamRuntimeEnvironmentV2::OnDestroy() { ReleaseSceneService(this, &QamRuntimeEnvironmentV2::OnSceneLoaded); }

void QamRuntimeEnvironmentV2::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  const PassSchedule schedule = MatchPasses(Passes, PassIntervalSeconds, true);
  // Repeated passes cost little once a marked root stands. They also rebuild the map if the root
  // disappears or an unmarked one takes its place while passes remain.
  StartCoroutine(RunPasses(schedule, [](int) { EnsureEnvironment(); }));
}

// The slot is held by reference, so the first material made fills it for later callers. If
// creation gives null the slot stays empty and the next call tries again, so callers have to cope
// with null.
std::shared_ptr<engine::Material> QamRuntimeEnvironmentV2::Material(Slot slot) {
  std::shared_ptr<engine::Material>& held = Slots().slots[static_cast<std::size_t>(slot)];
  if (held) return held;
  const SlotSpec& spec = kSlotSpecs[static_cast<std::size_t>(slot)];
  held = Tools::NewMaterial(Tools::LitShader(), spec.name, spec.color);
  if (held) {
    Tools::SetFloatIfPresent(*held, "_Metallic", spec.metallic);
    Tools::SetFloatIfPresent(*held, "_Smoothness", 0.12f);
  }
  return held;
}

void QamRuntimeEnvironmentV2::EnsureEnvironment() {
  engine::GameObject* existing = engine::GameObject::Find(RootName);
  // The mark decides, not the name: a marked root ends the call here, before the safety ground is
  // touched, while an unmarked one of the same name is removed and built anew.
  if (existing && existing->GetComponent<QamRuntimeEnvironmentV2Marker>()) return;
  if (existing) engine::Destroy(existing);
  engine::GameObject* root = engine::GameObject::Create(std::string(RootName));
  root->AddComponent<QamRuntimeEnvironmentV2Marker>();
  engine::Transform* parent = root->transform();
  BuildTerrain(parent);
  BuildRoads(parent);
  BuildPois(parent);
  BuildRocks(parent);
  BuildTrees(parent);
  BuildCentralLandmark(parent);
  if (engine::GameObject* ground = engine::GameObject::Find("RuntimeSafetyGround")) {
    // Switches off renderers alone, those on inactive children included; the ground object and its
    // other components stay as they are.
    for (engine::Renderer* r : ground->GetComponentsInChildren<engine::Renderer>(true)) r->SetEnabled(false);
  }
}

// Judges a cell by its centre against a coast radius that varies with the angle. The three waves
// add at most 3.4 + 2.1 + 1.25 = 6.75 m, so cells within 75.25 m are land and cells beyond 88.75 m
// are not. Whole multiples of theta keep the coast closed where atan2 jumps from pi to -pi.
bool QamRuntimeEnvironmentV2::IsIslandCell(int i, int j) {
  const float cx = GridCoordinate(static_cast<float>(j) + 0.5f);
  const float cz = GridCoordinate(static_cast<float>(i) + 0.5f);
  const float theta = std::atan2(cz, cx);
  const float rho = std::sqrt(cx * cx + cz * cz);
  const float coast = 82.0f + 3.4f * std::sin(3.0f * theta + 0.35f) + 2.1f * std::sin(7.0f * theta + 1.1f) +
                      1.25f * std::sin(11.0f * theta + 2.35f);
  return rho <= coast;
}

// Rows i run along z and columns j along x, so vertex (i, j) has index i * 49 + j. Vertices out at
// sea stay in the list unused to keep that rule valid; a cell is left out by skipping its two
// triangles, which removes it from the drawn mesh and the collider alike.
engine::GameObject* QamRuntimeEnvironmentV2::BuildTerrain(engine::Transform* parent) {
  const int n = Grid;
  std::vector<Vector3> vertices;
  std::vector<engine::Vector2> uv;
  vertices.reserve(static_cast<std::size_t>(n * n));
  uv.reserve(vertices.capacity());
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const float x = GridCoordinate(static_cast<float>(j));
      const float z = GridCoordinate(static_cast<float>(i));
      vertices.emplace_back(x, Tools::Height(x, z), z);
      uv.emplace_back(static_cast<float>(j) / static_cast<float>(n - 1),
                      static_cast<float>(i) / static_cast<float>(n - 1));
    }
  }
  std::vector<int> triangles;
  for (int i = 0; i < n - 1; ++i) {
    for (int j = 0; j < n - 1; ++j) {
      if (!IsIslandCell(i, j)) continue;
      const int v = i * n + j;
      // Both triangles turn the same way, so that their normals point up. For cell (0, 0) the
      // indices are 0, 50, 1 and 0, 49, 50.
      triangles.insert(triangles.end(), {v, v + n + 1, v + 1, v, v + n, v + n + 1});
    }
  }
  auto mesh = std::make_shared<engine::Mesh>("QAM_V2_TerrainMesh");
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles);
  mesh->SetUV(std::move(uv));
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();

  engine::GameObject* terrain = engine::GameObject::Create("ENV_TERRAIN");
  if (parent) terrain->transform()->SetParent(parent, false);
  terrain->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
  auto renderer = terrain->AddComponent<engine::MeshRenderer>();
  if (auto material = Material(Slot::Terrain)) renderer->SetSharedMaterial(material);
  auto data = std::make_shared<engine::PhysicsMeshData>();
  // The last use of the vertices, hence the move. Done before SetVertices, it would leave the
  // drawn mesh without points.
  data->vertices = std::move(vertices);
  data->indices.assign(triangles.begin(), triangles.end());
  terrain->AddComponent<engine::MeshCollider>()->SetSharedMesh(std::move(data));
  return terrain;
}

engine::GameObject* QamRuntimeEnvironmentV2::CreateBox(engine::Transform* parent, std::string_view name,
                                                       const Vector3& position, const Vector3& scale, float yRotation,
                                                       const std::shared_ptr<engine::Material>& material) {
  return Tools::Piece(PrimitiveType::Cube, parent, std::string(name), position,
                      engine::Quaternion::Euler(0.0f, yRotation, 0.0f), scale, material, true);
}

void QamRuntimeEnvironmentV2::BuildRoads(engine::Transform* parent) {
  const auto road = Material(Slot::Road);
  // The three boxes cross at the origin, and their tops lie at 0.71, 0.73 and 0.74 m, so that no
  // two share a plane and flicker. The heights are fixed and do not follow the terrain.
  CreateBox(parent, "ROAD_MAIN_EW", {0, 0.62f, 0}, {150, 0.18f, 7}, 0.0f, road);
  CreateBox(parent, "ROAD_MAIN_NS", {0, 0.64f, 0}, {7, 0.18f, 150}, 0.0f, road);
  CreateBox(parent, "ROAD_DIAGONAL", {0, 0.66f, 0}, {120, 0.16f, 5}, 35.0f, road);
}

void QamRuntimeEnvironmentV2::BuildPois(engine::Transform* parent) {
  constexpr float kCentres[4][2] = {{-38, -32}, {42, -28}, {-34, 38}, {38, 36}};
  const auto concrete = Material(Slot::Concrete);
  const auto roof = Material(Slot::Roof);
  const auto metal = Material(Slot::Metal);
  for (int c = 0; c < 4; ++c) {
    const std::string suffix = std::to_string(c + 1) + "_";
    for (int k = 0; k < 6; ++k) {
      // Six buildings form three columns 8 m apart and two rows 9 m apart around the centre. For c
      // = 0 and k = 0 this gives x = -38 - 8 = -46 and z = -32 - 4.5 = -36.5.
      const float x = kCentres[c][0] + 8.0f * static_cast<float>(k % 3) - 8.0f;
      const float z = kCentres[c][1] + 9.0f * static_cast<float>(k / 3) - 4.5f;
      const float h = Tools::Height(x, z);
      const float s = 4.0f + 1.5f * static_cast<float>(k % 3);
      const std::string id = suffix + std::to_string(k);
      CreateBox(parent, "BUILDING_" + id, {x, h + s / 2.0f, z}, {6.4f, s, 7.2f}, 0.0f, concrete);
      // The roof is 0.7 m thick, so a centre 0.35 m above the walls puts its underside on their
      // top edge at h + s.
      CreateBox(parent, "ROOF_" + id, {x, h + s + 0.35f, z}, {6.8f, 0.7f, 7.6f}, 0.0f, roof);
      CreateBox(parent, "COVER_" + id, {x + 4.5f, h + 0.65f, z}, {2.0f, 1.3f, 1.1f}, 0.0f, metal);
    }
  }
}

void QamRuntimeEnvironmentV2::BuildRocks(engine::Transform* parent) {
  BattleRoyale::SeededRandom random(42);
  const auto rock = Material(Slot::Rock);
  for (int k = 0; k < 48; ++k) {
    // Angle, distance and size are drawn in this order for each rock. One draw more, fewer or
    // swapped would shift the rocks that follow.
    const double u = random.NextUnit();
    const double v = random.NextUnit();
    const double w = random.NextUnit();
    const float angle = 2.0f * kPi * static_cast<float>(u);
    const float d = 28.0f + 50.0f * Clamp01(v);
    const float x = d * std::cos(angle);
    const float z = d * std::sin(angle);
    const float e = 0.75f + 1.05f * Clamp01(w);
    Tools::Piece(PrimitiveType::Sphere, parent, Tools::Numbered("ROCK_", k), {x, Tools::Height(x, z) + 0.45f * e, z},
                 engine::Quaternion::identity(), {1.35f * e, 0.7f * e, e}, rock, true);
  }
}

void QamRuntimeEnvironmentV2::BuildTrees(engine::Transform* parent) {
  BattleRoyale::SeededRandom random(117);
  const auto trunk = Material(Slot::Trunk);
  const auto leaf = Material(Slot::Leaf);
  for (int k = 0; k < 30; ++k) {
    float x = 0.0f;
    float z = 0.0f;
    // Looks for a spot at least 9 m from both axes, where the main roads run, and within 80 m of
    // the centre. If all 24 tries fail, the last spot is used anyway, so there are still 30 trees
    // but one may stand in a road band.
    for (int attempt = 0; attempt < 24; ++attempt) {
      x = -78.0f + 156.0f * Clamp01(random.NextUnit());
      z = -78.0f + 156.0f * Clamp01(random.NextUnit());
      const bool rejected = std::abs(x) < 9.0f || std::abs(z) < 9.0f || std::sqrt(x * x + z * z) > 80.0f;
      if (!rejected) break;
    }
    // Drawn after the search, so the number of draws varies from tree to tree; the seed still
    // fixes the whole sequence.
    const float t = 3.0f + 1.8f * Clamp01(random.NextUnit());
    const float h = Tools::Height(x, z);
    Tools::Piece(PrimitiveType::Cylinder, parent, Tools::Numbered("TREE_TRUNK_", k), {x, h + 0.45f * t, z},
                 engine::Quaternion::identity(), {0.22f, 0.45f * t, 0.22f}, trunk, true);
    // The crown gets no collider, so of each tree the trunk alone is solid.
    Tools::Piece(PrimitiveType::Sphere, parent, Tools::Numbered("TREE_CROWN_", k), {x, h + t, z},
                 engine::Quaternion::identity(), {1.45f, 1.75f, 1.45f}, leaf, false);
  }
}

void QamRuntimeEnvironmentV2::BuildCentralLandmark(engine::Transform* parent) {
  const auto concrete = Material(Slot::Concrete);
  const auto metal = Material(Slot::Metal);
  // The height 13.35 is the terrain's 7.35 at the centre plus 6, the tower's vertical scale. It is
  // written out, so a change of the height field there has to be carried over by hand.
  Tools::Piece(PrimitiveType::Cylinder, parent, "LANDMARK_TOWER", {0, 13.35f, 0}, engine::Quaternion::identity(),
               {2.2f, 6.0f, 2.2f}, concrete, true);
  for (int k = 0; k < 8; ++k) {
    const float degrees = static_cast<float>(k) * 45.0f;
    const float x = 11.0f * std::cos(degrees * kDegToRad);
    const float z = 11.0f * std::sin(degrees * kDegToRad);
    // The blocks stand on a circle of 11 m: k = 0 at (11, 0), k = 2 at (0, 11). Lifting the centre
    // by 0.8, half the block's height, puts its base on the ground.
    CreateBox(parent, "CENTRAL_COVER_" + std::to_string(k), {x, Tools::Height(x, z) + 0.8f, z}, {2.6f, 1.6f, 1.2f},
              degrees, metal);
  }
}

}  // namespace Zor::Presentation
