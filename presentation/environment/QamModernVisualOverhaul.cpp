/*
 * Restyles a generated environment with fog, ambient light, a sun, a shared set of materials and
 * small box-built details. Activate installs the service; each scene load then starts a series of
 * timed passes. A pass acts only if it finds the marked root: it sets the lighting, gives the
 * renderers materials chosen by object name and, once per scene load, adds road markings and
 * lamps. Materials and textures come from one palette, built on first use and shared by all these
 * steps.
 */
#include "presentation/environment/QamModernVisualOverhaul.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/Singleton.h"
#include "engine/math/Mathf.h"
#include "engine/render/HideFlags.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Text.h"
#include "match/SeededRandom.h"
#include "presentation/common/PresentationPasses.h"
#include "presentation/common/SceneService.h"
#include "presentation/environment/EnvironmentLayerTools.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"

namespace Zor::Presentation {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::RenderSettings;
using engine::Vector2;
using engine::Vector3;
using Tools = EnvironmentLayerTools;

// Holds the palette outside the component, so a new instance of the service finds the materials
// already built. It is empty until EnsureMaterials runs.
struct State {
  std::optional<QamModernVisualOverhaul::Palette> palette;
};

State& Slots() { return engine::PerApplication<State>(); }

constexpr std::string_view kAsphaltTexturePath = "Textures/QAM/External3D/asphalt_03/asphalt_03_diff_1k";
constexpr std::string_view kConcreteTexturePath = "Textures/QAM/External3D/concrete/concrete_diff_1k";

// The % operator keeps the sign of the dividend, so a negative remainder is lifted by `m`: -5 with
// 17 gives -5, then 12. `m` must be positive.
int PositiveMod(int value, int m) {
  const int r = value % m;
  return r < 0 ? r + m : r;
}

}  // namespace

void QamModernVisualOverhaul::Bootstrap() {}

QamModernVisualOverhaul* QamModernVisualOverhaul::Activate() {
  return InstallSceneService<QamModernVisualOverhaul>("QAM_ModernVisualOverhaul",
                                                      &QamModernVisualOverhaul::OnSceneLoaded);
}

QamModernVisualOverhaul* QamModernVisualOverhaul::Instance() {
  return engine::Singleton<QamModernVisualOverhaul>::Get().get();
}

// The handler named here must be the one Activate installs.
void QamModernVisualOverhaul::OnDestroy() { ReleaseSceneService(this, &QamModernVisualOverhaul::OnSceneLoaded); }

void QamModernVisualOverhaul::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  // The details hang under the environment root of one scene, so a new load has to add its own.
  decorated = false;
  const PassSchedule schedule = MatchPasses(Passes, PassIntervalSeconds);
  StartCoroutine(RunPasses(schedule, [this](int) { Pass(); }));
}

// Looks the root up afresh each time, so an environment that appears between two passes is still
// styled by the later one. Lighting and materials are set again on each pass, which also reaches
// renderers added since the last.
void QamModernVisualOverhaul::Pass() {
  engine::GameObject* root = engine::GameObject::Find(RootName);
  // The name alone is not enough: without the marker component another object of that name is left
  // as it is.
  if (!root || !root->GetComponent<QamRuntimeEnvironmentV2Marker>()) return;
  ApplyLighting();
  ApplyMaterials(root);
  // Decorate creates a new detail root at each call, so without this flag the passes would stack
  // copies of the same boxes.
  if (!decorated) {
    Decorate(root->transform());
    decorated = true;
  }
}

// Writes fixed values to scene-wide settings, so repeated passes end in the same state, and a
// value changed elsewhere is overwritten by the next pass.
void QamModernVisualOverhaul::ApplyLighting() {
  RenderSettings::SetFog(true);
  RenderSettings::SetFogMode(engine::FogMode::ExponentialSquared);
  // Squared exponential fog leaves exp(-(density * distance)^2) of a surface's colour: at 100 m
  // that is exp(-0.0576), about 94 percent, and at 400 m about 40 percent.
  RenderSettings::SetFogDensity(0.0024f);
  RenderSettings::SetFogColor(Color(0.45f, 0.5f, 0.55f, 1.0f));
  RenderSettings::SetAmbientMode(engine::AmbientMode::Trilight);
  RenderSettings::SetAmbientSkyColor(Color(0.38f, 0.44f, 0.52f, 1.0f));
  RenderSettings::SetAmbientEquatorColor(Color(0.33f, 0.29f, 0.24f, 1.0f));
  RenderSettings::SetAmbientGroundColor(Color(0.1f, 0.085f, 0.07f, 1.0f));
  RenderSettings::SetReflectionIntensity(0.65f);

  engine::Light* sun = Tools::FindOrCreateSun("QAM_ProductionSun");
  sun->transform()->SetRotation(Quaternion::Euler(38.0f, -28.0f, 0.0f));
  sun->SetColor(Color(1.0f, 0.86f, 0.7f, 1.0f));
  sun->SetIntensity(1.05f);
  sun->SetShadows(engine::LightShadows::Soft);
  sun->SetShadowStrength(0.78f);
  sun->SetShadowBias(0.04f);
  sun->SetShadowNormalBias(0.3f);
}

// Blends from `a` to `b` by two layers of Perlin noise. The result depends only on the arguments,
// so the same seed, size and frequency give the same picture.
std::shared_ptr<engine::Texture2D> QamModernVisualOverhaul::NoiseTexture(std::string_view name, const Color& a,
                                                                         const Color& b, int size, float freq,
                                                                         int seed) {
  // Must come before the division by `size` and the pixel allocation below.
  if (size <= 0) return nullptr;
  auto texture = std::make_shared<engine::Texture2D>(size, size, engine::TextureFormat::RGB24, true, std::string(name));
  texture->SetWrapMode(engine::TextureWrapMode::Repeat);
  texture->SetFilterMode(engine::FilterMode::Trilinear);
  texture->SetAnisoLevel(2);
  texture->SetHideFlags(engine::HideFlags::DontSave);
  // The seed only shifts the window into the noise field. Seed 73 gives 73 mod 17 = 5, so 25.5 in
  // y, and 73 mod 13 = 8, so 58.4 in x. Seeds that differ by 221 share a pattern.
  const float offsetY = static_cast<float>(PositiveMod(seed, 17)) * 5.1f;
  const float offsetX = static_cast<float>(PositiveMod(seed, 13)) * 7.3f;
  const float inverse = 1.0f / static_cast<float>(size);
  std::vector<Color> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int r = 0; r < size; ++r) {
    // The whole texture spans `freq` noise units whatever its size, so a larger size adds detail
    // rather than more blotches.
    const float y = offsetY + static_cast<float>(r) * inverse * freq;
    for (int c = 0; c < size; ++c) {
      const float x = offsetX + static_cast<float>(c) * inverse * freq;
      // The weights add up to 1: the broad layer sets the shape and the one at 3.1 times the
      // frequency adds grain. The clamp is there because Perlin noise can stray slightly outside
      // 0..1, which would push colours past `a` or `b`.
      const float n =
          std::clamp(0.72f * engine::Mathf::PerlinNoise(x, y) + 0.28f * engine::Mathf::PerlinNoise(3.1f * x, 3.1f * y),
                     0.0f, 1.0f);
      pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(size) + static_cast<std::size_t>(c)] =
          Color(a.r + (b.r - a.r) * n, a.g + (b.g - a.g) * n, a.b + (b.b - a.b) * n, a.a + (b.a - a.a) * n);
    }
  }
  texture->SetPixels(pixels);
  texture->Apply(true);
  return texture;
}

// Returns null when no material could be created. The palette then holds null for that entry, and
// ApplyMaterials leaves the matching renderers with the material they have.
std::shared_ptr<engine::Material> QamModernVisualOverhaul::Make(std::string_view name, const Color& color,
                                                                const std::shared_ptr<engine::Texture2D>& tex,
                                                                float metallic, float smooth, const Vector2& tile) {
  auto material = Tools::NewMaterial(Tools::LitShader(), name, color);
  if (!material) return nullptr;
  // The main texture: "_MainTex", else the pipeline's "_BaseMap"; none where the shader declares neither.
  for (std::string_view property : {std::string_view("_MainTex"), std::string_view("_BaseMap")}) {
    if (!tex || !material->HasProperty(property)) continue;
    material->SetTexture(property, tex);
    material->SetTextureScale(property, tile);
    // Stops at the first property found, so a shader that declares both gets the texture in
    // "_MainTex" only.
    break;
  }
  Tools::SetFloatIfPresent(*material, "_Metallic", metallic);
  // Shaders name the same quantity differently, so both names get the value and an absent one is
  // skipped.
  Tools::SetFloatIfPresent(*material, "_Smoothness", smooth);
  Tools::SetFloatIfPresent(*material, "_Glossiness", smooth);
  return material;
}

// Builds the palette on the first call and returns the held one afterwards. Callers may keep the
// reference while they work, since nothing here replaces the palette once it is stored.
const QamModernVisualOverhaul::Palette& QamModernVisualOverhaul::EnsureMaterials() {
  std::optional<Palette>& held = Slots().palette;
  if (held) return *held;
  Palette p;
  p.asphaltTex = Tools::LoadTexture(kAsphaltTexturePath);
  // A generated texture stands in when the asset cannot be loaded, so the materials below have a
  // texture either way.
  if (!p.asphaltTex) {
    p.asphaltTex = NoiseTexture("QAM_AsphaltDetail", {0.045f, 0.048f, 0.05f, 1}, {0.12f, 0.12f, 0.12f, 1}, 256, 18, 17);
  }
  p.concreteTex = Tools::LoadTexture(kConcreteTexturePath);
  if (!p.concreteTex) {
    p.concreteTex = NoiseTexture("QAM_ConcreteDetail", {0.27f, 0.26f, 0.24f, 1}, {0.48f, 0.45f, 0.4f, 1}, 256, 12, 73);
  }
  p.rockTex = NoiseTexture("QAM_RockDetail", {0.18f, 0.17f, 0.16f, 1}, {0.38f, 0.34f, 0.29f, 1}, 128, 8, 93);
  p.foliageTex = NoiseTexture("QAM_FoliageDetail", {0.055f, 0.12f, 0.045f, 1}, {0.18f, 0.32f, 0.1f, 1}, 128, 7, 121);
  p.concrete = Make("QAM_ModernConcrete", {1, 1, 1, 1}, p.concreteTex, 0.0f, 0.18f, {4, 4});
  // Roof and wood reuse the concrete texture, and metal the asphalt one; their own colour and
  // tiling set them apart.
  p.roof = Make("QAM_ModernRoof", {0.24f, 0.16f, 0.105f, 1}, p.concreteTex, 0.0f, 0.2f, {5, 5});
  p.glass = Make("QAM_ModernGlass", {0.035f, 0.09f, 0.12f, 1}, nullptr, 0.25f, 0.82f, {1, 1});
  p.metal = Make("QAM_ModernMetal", {0.12f, 0.135f, 0.145f, 1}, p.asphaltTex, 0.48f, 0.38f, {5, 5});
  p.wood = Make("QAM_ModernWood", {0.22f, 0.115f, 0.055f, 1}, p.concreteTex, 0.0f, 0.18f, {7, 2});
  p.rock = Make("QAM_ModernRock", {1, 1, 1, 1}, p.rockTex, 0.0f, 0.08f, {4, 4});
  p.foliage = Make("QAM_ModernFoliage", {1, 1, 1, 1}, p.foliageTex, 0.0f, 0.06f, {4, 4});
  p.stripe = Make("QAM_RoadStripe", {0.88f, 0.79f, 0.5f, 1}, nullptr, 0.0f, 0.2f, {1, 1});
  // Stored only when complete, so a later call cannot pick up a half-filled palette.
  held = std::move(p);
  return *held;
}

// Checks the object and all its ancestors, so one prefixed parent shields its whole subtree from
// the material pass.
bool QamModernVisualOverhaul::IsExternal3DVisual(const engine::Transform* t) {
  for (; t; t = t->parent()) {
    if (t->gameObject()->name().starts_with(ExternalPrefix)) return true;
  }
  return false;
}

// Matches the exact name of the root made by Decorate, so later passes leave the boxes built below
// it as they were created.
bool QamModernVisualOverhaul::IsModernDetail(const engine::Transform* t) {
  for (; t; t = t->parent()) {
    if (t->gameObject()->name() == DetailRootName) return true;
  }
  return false;
}

// Has three outcomes: `untouched` set means the renderer must be skipped entirely; a material
// means use it; null with `untouched` false means keep the present material but still set the
// shadow flags.
std::shared_ptr<engine::Material> QamModernVisualOverhaul::MaterialFor(std::string_view objectName, bool& untouched) {
  const std::string name = engine::ToUpperInvariant(objectName);
  // Terrain is matched anywhere in the name, roads only at its start: "Road_North" is skipped,
  // while "Old_Road_North" goes on to the keywords.
  untouched = name.find("ENV_TERRAIN") != std::string::npos || name.starts_with("ROAD_");
  if (untouched) return nullptr;
  const Palette& p = EnsureMaterials();
  auto has = [&name](std::string_view keyword) { return name.find(keyword) != std::string::npos; };
  // The order decides names with several keywords: "Building_Roof" becomes concrete because
  // BUILDING is tested before ROOF.
  if (has("BUILDING")) return p.concrete;
  if (has("ROOF")) return p.roof;
  if (has("ROCK")) return p.rock;
  if (has("TREE_TRUNK")) return p.wood;
  if (has("TREE_CROWN")) return p.foliage;
  if (has("COVER") || has("LANDMARK")) return p.metal;
  return nullptr;
}

void QamModernVisualOverhaul::ApplyMaterials(engine::GameObject* root) {
  if (!root) return;
  EnsureMaterials();
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    const engine::Transform* t = r->transform();
    if (IsExternal3DVisual(t) || IsModernDetail(t)) continue;
    bool untouched = false;
    std::shared_ptr<engine::Material> material = MaterialFor(r->gameObject()->name(), untouched);
    if (untouched) continue;
    // The palette material itself is assigned, not a copy, so changing it later would change each
    // object that uses it.
    if (material) r->SetSharedMaterial(material);
    r->SetShadowCastingMode(engine::ShadowCastingMode::On);
    r->SetReceiveShadows(true);
  }
}

float QamModernVisualOverhaul::Height(float x, float z) { return Tools::Height(x, z); }

engine::GameObject* QamModernVisualOverhaul::CreateBox(engine::Transform* parent, std::string_view name,
                                                       const Vector3& pos, const Vector3& scale, const Quaternion& rot,
                                                       const std::shared_ptr<engine::Material>& mat, bool collider) {
  engine::GameObject* box =
      Tools::Piece(engine::PrimitiveType::Cube, parent, std::string(name), pos, rot, scale, mat, collider);
  Tools::CastAndReceiveShadows(box);
  return box;
}

// Puts everything below one new detail root, which is how IsModernDetail recognises it. The caller
// must see to it that this runs once per environment.
void QamModernVisualOverhaul::Decorate(engine::Transform* root) {
  if (!root) return;
  engine::GameObject* detail = engine::GameObject::Create(std::string(DetailRootName));
  detail->transform()->SetParent(root, false);
  AddRoadMarkings(detail->transform());
  AddStreetFurniture(detail->transform());
}

void QamModernVisualOverhaul::AddRoadMarkings(engine::Transform* parent) {
  const auto& stripe = EnsureMaterials().stripe;
  // Makes 17 dashes along each axis, centred from -66 to 62. Each is 4 long with a step of 8, so
  // gaps equal dashes; the first covers -68 to -64.
  for (int v = -66; v <= 62; v += 8) {
    const float f = static_cast<float>(v);
    CreateBox(parent, "ROAD_MARK", {f, Height(f, 0) + 0.19f, 0}, {4, 0.025f, 0.16f}, Quaternion::identity(), stripe,
              false);
    // Lies 0.02 higher than the other row, so that on level ground the two top faces do not share
    // a plane and flicker where the rows meet near the origin.
    CreateBox(parent, "ROAD_MARK", {0, Height(0, f) + 0.21f, f}, {0.16f, 0.025f, 4}, Quaternion::identity(), stripe,
              false);
  }
}

void QamModernVisualOverhaul::AddStreetFurniture(engine::Transform* parent) {
  constexpr float kPoints[8][2] = {{-24, 0}, {24, 0}, {0, -24}, {0, 24}, {-42, -32}, {42, -28}, {-34, 38}, {38, 36}};
  const auto& metal = EnsureMaterials().metal;
  for (const auto& point : kPoints) {
    const float x = point[0];
    const float z = point[1];
    const float h = Height(x, z);
    // A box is placed by its centre, so half the 4.2 height puts the foot on the ground. The head
    // spans 4.06 to 4.24 and thus encloses the top of the post. Only the post gets a collider.
    CreateBox(parent, "LAMP_POST", {x, h + 2.1f, z}, {0.14f, 4.2f, 0.14f}, Quaternion::identity(), metal, true);
    CreateBox(parent, "LAMP_HEAD", {x, h + 4.15f, z}, {0.65f, 0.18f, 0.34f}, Quaternion::identity(), metal, false);
  }
}

// Allows one floor per 2.2 units of height, kept within 2 to 4: height 7 gives 3.18, so 3; height
// 3 gives 1, raised to 2; height 12 gives 5, cut to 4.
int QamModernVisualOverhaul::FacadeFloors(float height) {
  const float floors = std::nearbyint(height / 2.2f);  // the default rounding: halves to even
  // Must precede the cast, because converting NaN to int is undefined. Infinity also ends here
  // with 2 floors.
  if (!std::isfinite(floors)) return 2;
  return static_cast<int>(std::clamp(floors, 2.0f, 4.0f));
}

void QamModernVisualOverhaul::AddBuildingFacades(engine::Transform* root, engine::Transform* parent) {
  if (!root) return;
  const Palette& palette = EnsureMaterials();
  // The buildings are collected before any box is created, so new boxes cannot disturb the walk,
  // even if `parent` lies under `root`.
  std::vector<engine::Transform*> buildings;
  for (engine::Transform* t : root->gameObject()->GetComponentsInChildren<engine::Transform>(true)) {
    if (engine::ToUpperInvariant(t->gameObject()->name()).starts_with("BUILDING_")) buildings.push_back(t);
  }
  const Quaternion none = Quaternion::identity();
  for (engine::Transform* t : buildings) {
    const Vector3 p = t->position();
    const Vector3 s = t->lossyScale();
    // Takes the building as a unit cube scaled by `s` and centred on `p`: with p.y = 3 and s.y = 6
    // the base is at 0.
    const float base = p.y - 0.5f * s.y;
    CreateBox(parent, "FACADE_BASE", {p.x, base + 0.32f, p.z}, {s.x + 0.1f, 0.64f, s.z + 0.1f}, none, palette.metal,
              false);
    const int floors = FacadeFloors(s.y);
    for (int f = 0; f < floors; ++f) {
      for (int k : {-1, 1}) {
        for (float side : {-1.0f, 1.0f}) {
          // Each floor gets four panes, two on each z face. For a height of 6 there are 3 floors,
          // with pane centres 1.35, 3.05 and 4.75 above the base. The factor 0.505 sets the centre
          // just outside the wall at 0.5, so the glass is not buried in it.
          CreateBox(parent, "WINDOW",
                    {p.x + 0.24f * static_cast<float>(k) * s.x, base + 1.35f + 1.7f * static_cast<float>(f),
                     p.z + side * 0.505f * s.z},
                    {1.15f, 0.78f, 0.055f}, none, palette.glass, false);
        }
      }
    }
    // Stands on the +z face only, and its centre at half of 2.1 brings the lower edge to the base.
    CreateBox(parent, "DOOR", {p.x, base + 1.05f, p.z + 0.51f * s.z}, {1.25f, 2.1f, 0.08f}, none, palette.metal, false);
  }
}

void QamModernVisualOverhaul::AddCombatProps(engine::Transform* parent) {
  const Palette& palette = EnsureMaterials();
  // The fixed seed gives the same layout on each run. The draws are used in sequence, so one more
  // or one fewer shifts all crates after it.
  BattleRoyale::SeededRandom random(991);
  for (int i = 0; i < 34; ++i) {
    float x = 0.0f;
    float z = 0.0f;
    // Draws a point in a square reaching 68 from the centre and repeats while it lies beyond
    // radius 76. This cuts off the corners, which are about 96 away.
    do {
      x = 136.0f * static_cast<float>(random.NextUnit()) - 68.0f;
      z = 136.0f * static_cast<float>(random.NextUnit()) - 68.0f;
    } while (std::sqrt(x * x + z * z) > 76.0f);
    const float yaw = 360.0f * static_cast<float>(random.NextUnit());
    // Crates 0, 3, 6 and so on to 33 are metal, 12 of the 34, and the rest are wood. Half the 1.1
    // height rests each one on the ground at its centre.
    CreateBox(parent, "TACTICAL_CRATE", {x, Height(x, z) + 0.55f, z}, {1.25f, 1.1f, 1.25f},
              Quaternion::Euler(0.0f, yaw, 0.0f), i % 3 == 0 ? palette.metal : palette.wood, true);
  }
}

}  // namespace Zor::Presentation
