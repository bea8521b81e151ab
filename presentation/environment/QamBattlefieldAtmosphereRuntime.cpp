/*
 * Dresses the match scene in repeated passes. A pass reapplies sky, fog, light and camera
 * settings, makes sure the sky dome exists and, once the environment root can be found, adds the
 * ocean and a single round of scattered nature and laid-out props. The steps are static and share
 * one State that holds the materials and the dome, while the component itself carries only the
 * `decorated` flag and the timing. The placing methods hand template paths and cached materials to
 * the Spawn methods, which pose, dress, scale and ground each model in that order. Between passes
 * LateUpdate keeps the dome centred on the camera.
 */
#include "presentation/environment/QamBattlefieldAtmosphereRuntime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/Singleton.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PrimitiveType.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Text.h"
#include "match/SeededRandom.h"
#include "presentation/common/PresentationPasses.h"
#include "presentation/common/SceneService.h"
#include "presentation/environment/EnvironmentLayerTools.h"

namespace Zor::Presentation {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::RenderSettings;
using engine::Vector2;
using engine::Vector3;
using Tools = EnvironmentLayerTools;
using Runtime = QamBattlefieldAtmosphereRuntime;
using Cache = Runtime::Cache;

constexpr float kPi = 3.14159265358979323846f;
// Shared by EnsureSkyDome and LateUpdate so that the clear colour does not flicker between passes
// and frames.
constexpr Color kSolidClear(0.22f, 0.32f, 0.42f, 1.0f);
// Cluster centres as x, z pairs. They serve two purposes: PlaceCombatProps sets crates and barrels
// around them, and RejectsNaturalPoint keeps the random scatter away from them, so moving a centre
// moves both the props and the clearing.
constexpr float kClusters[4][2] = {{-38, -32}, {42, -28}, {-34, 38}, {38, 36}};

// What the static methods keep between calls. It lives outside the component, so Material,
// EnsureOcean and the others work without an instance, and a new scene can reuse materials that
// are already built.
struct State {
  std::array<std::shared_ptr<engine::Material>, static_cast<std::size_t>(Cache::Count)> cached;
  std::shared_ptr<engine::Material> skyMaterial;
  std::shared_ptr<engine::Material> skyDomeMaterial;
  std::shared_ptr<engine::Material> oceanMaterial;
  // The dome object can be destroyed while this reference remains, so users test both for null and
  // for IsDestroyed before touching it.
  engine::Ref<engine::GameObject> skyDome;
};

State& Slots() { return engine::PerApplication<State>(); }

// The recipe for one cached material; `cutout` chooses CutoutMaterial over TexturedMaterial.
struct CacheSpec {
  bool cutout;
  std::string_view name;
  std::string_view texture;
  Color tint;
};

constexpr std::string_view kShrub03Tex = "Models/QAM/External3D/Nature/shrub_03/shrub_03_rgba_1k";
constexpr std::string_view kShrub04Tex = "Models/QAM/External3D/Nature/shrub_04/shrub_04_rgba_1k";

// Rows must stay in the order of the Cache enum, because Material uses the enum value as the row
// index: Cache::Crate is 4 and takes the fifth row, "QAM_MilitaryCrate". The array takes its
// length from its rows, so a new enum value needs its row added by hand. Container and fence share
// one texture and differ only in tint.
const CacheSpec kCacheSpecs[] = {
    {false, "QAM_DeadTree", Runtime::DeadTreeTex, {0.95f, 0.9f, 0.82f, 1}},
    {false, "QAM_TreeStump", Runtime::StumpTex, {0.95f, 0.9f, 0.82f, 1}},
    {true, "QAM_Shrub03", kShrub03Tex, {0.8f, 0.88f, 0.68f, 1}},
    {true, "QAM_Shrub04", kShrub04Tex, {0.82f, 0.9f, 0.72f, 1}},
    {false, "QAM_MilitaryCrate", Runtime::CrateTex, {1, 1, 1, 1}},
    {false, "QAM_Barrel", Runtime::BarrelTex, {1, 1, 1, 1}},
    {false, "QAM_ConcreteBarrier", Runtime::BarrierTex, {1, 1, 1, 1}},
    {false, "QAM_ShippingContainer", Runtime::RustMetalTex, {0.43f, 0.36f, 0.29f, 1}},
    {false, "QAM_FieldFence", Runtime::RustMetalTex, {0.48f, 0.46f, 0.4f, 1}},
    {false, "QAM_QuiverTrunk", Runtime::QuiverTrunkTex, {1, 1, 1, 1}},
    {true, "QAM_QuiverLeaf", Runtime::QuiverLeafTex, {1, 1, 1, 1}},
};

std::shared_ptr<engine::Material> TexturedMaterial(std::string_view name, std::string_view texture, const Color& tint) {
  auto material = Tools::NewMaterial(Tools::LitShader(), name, tint);
  if (!material) return nullptr;
  Tools::SetMainAndBaseTexture(*material, Tools::LoadTexture(texture), Vector2(1, 1));
  Tools::SetFloatIfPresent(*material, "_Smoothness", 0.08f);
  return material;
}

std::shared_ptr<engine::Material> CutoutMaterial(std::string_view name, std::string_view texture, const Color& tint) {
  auto shader = Tools::CutoutShader();
  // Without a cutout shader the plant is still textured, but through the lit shader; the
  // "_Fallback" suffix makes that case recognisable by the material's name.
  if (!shader) return TexturedMaterial(std::string(name) + "_Fallback", texture, tint);
  auto material = Tools::NewMaterial(shader, name, tint);
  if (auto tex = Tools::LoadTexture(texture); tex && material->HasProperty("_MainTex")) {
    material->SetTexture("_MainTex", tex);
  }
  if (material->HasProperty("_Color")) material->SetColor("_Color", tint);
  Tools::SetFloatIfPresent(*material, "_Cutoff", 0.43f);
  return material;
}

void SetColorIfPresent(engine::Material& material, std::string_view property, const Color& value) {
  if (material.HasProperty(property)) material.SetColor(property, value);
}

// The main camera if there is one, else the first of all cameras, else null; callers must handle
// the null.
engine::Camera* SceneCamera() {
  if (engine::Camera* main = engine::Camera::main()) return main;
  const auto cameras = engine::Camera::allCameras();
  return cameras.empty() ? nullptr : cameras.front();
}

/// Every renderer under `root` gets `material` in all its slots (one when it has none); nothing without one.
void GiveMaterial(engine::GameObject* root, const std::shared_ptr<engine::Material>& material) {
  if (!material) return;
  for (engine::Renderer* r : root->GetComponentsInChildren<engine::Renderer>(true)) {
    r->SetSharedMaterials(std::vector<std::shared_ptr<engine::Material>>(
        std::max<std::size_t>(1, r->sharedMaterials().size()), material));
  }
}

/// Moves `model` vertically so the bottom of its bounds lies at `groundY`.
void Ground(engine::GameObject* model, float groundY) {
  if (auto b = Tools::UnitedBounds(model)) {
    engine::Transform* t = model->transform();
    // The move is relative, so the pivot need not sit at the model's foot: with the bounds' bottom
    // at 1.2 and a ground of 0.15 the model drops by 1.05. Any scaling has to come first, since it
    // shifts the bottom again.
    t->SetPosition(t->position() + Vector3(0, groundY - b->min().y, 0));
  }
}

/// The template at `path` instanced under `parent` (its local values kept) and named; null when missing.
engine::GameObject* NamedInstance(engine::Transform* parent, std::string_view path, std::string_view name) {
  const engine::TemplateRef source = engine::Resources::LoadTemplate(path);
  if (!source) return nullptr;
  engine::GameObject* model = engine::Instantiate(source, parent);
  if (model) model->SetName(std::string(name));
  return model;
}

/// Puts a nature model at `position` turned by `yaw`, unit scale, its colliders off.
void StandNatureModel(engine::GameObject* model, const Vector3& position, float yaw) {
  engine::Transform* t = model->transform();
  t->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
  // Starting from unit scale makes the clamped factor of ScaleToHeight the model's final local
  // scale, whatever scale the template carried.
  t->SetLocalScale(Vector3::one());
  Tools::DisableColliders(model);
}

// Scales evenly so that the bounds become `height` tall. A model 0.5 tall asked for 4.5 gets a
// factor of 9; one 0.2 tall would need 22.5, is held at 15 and ends up 3 tall. The 0.01 floor
// keeps a flat model from causing a division by zero, and a model without bounds keeps its scale.
void ScaleToHeight(engine::GameObject* model, float height) {
  const auto b = Tools::UnitedBounds(model);
  if (!b) return;
  const float f = std::clamp(height / std::max(b->size().y, 0.01f), 0.02f, 15.0f);
  model->transform()->SetLocalScale(model->transform()->localScale() * f);
}

}  // namespace

void QamBattlefieldAtmosphereRuntime::Bootstrap() {}

QamBattlefieldAtmosphereRuntime* QamBattlefieldAtmosphereRuntime::Activate() {
  return InstallSceneService<QamBattlefieldAtmosphereRuntime>("QAM_BattlefieldAtmosphereRuntime",
                                                              &QamBattlefieldAtmosphereRuntime::OnSceneLoaded);
}

QamBattlefieldAtmosphereRuntime* QamBattlefieldAtmosphereRuntime::Instance() {
  return engine::Singleton<QamBattlefieldAtmosphereRuntime>::Get().get();
}

void QamBattlefieldAtmosphereRuntime::OnDestroy() {
  // Must name the same handler that Activate passed to InstallSceneService.
  ReleaseSceneService(this, &QamBattlefieldAtmosphereRuntime::OnSceneLoaded);
}

void QamBattlefieldAtmosphereRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  // The flag belongs to the previous scene; left set, it would make Pass skip the scatter and the
  // props in the new one.
  decorated = false;
  // The first and last of the 28 passes lie 27 * 0.2 = 5.4 s apart, so an environment root that
  // appears a little after the load is still picked up.
  const PassSchedule schedule = MatchPasses(Passes, PassIntervalSeconds);
  StartCoroutine(RunPasses(schedule, [this](int) { Pass(); }));
}

void QamBattlefieldAtmosphereRuntime::Pass() {
  // The order matters: ApplyAtmosphere sets the camera to clear with the sky box, and
  // EnsureSkyDome then switches it to a solid colour. Swapped, the sky box setting would stand
  // until the next LateUpdate.
  ApplyAtmosphere();
  EnsureSkyDome();
  engine::GameObject* root = engine::GameObject::Find(RootName);
  // `decorated` stays false here, so a later pass tries again once the root exists.
  if (!root) return;
  EnsureOcean(root->transform());
  // The ocean above is checked on every pass and comes back if it was removed; scatter and props
  // are placed once per load. The flag is set only after both placements have run.
  if (decorated) return;
  PlaceNatureScatter(root->transform());
  PlaceCombatProps(root->transform());
  decorated = true;
}

// Moves the dome after the frame's ordinary updates, so it follows where the camera ended up.
// Centred like this, its 340 radius stays inside the 480 far plane that ApplyAtmosphere sets. The
// clear settings are repeated too, so a change made elsewhere lasts only until the next call.
void QamBattlefieldAtmosphereRuntime::LateUpdate() {
  engine::GameObject* dome = Slots().skyDome.get();
  if (!dome || dome->IsDestroyed() || !ActiveSceneIs("Match")) return;
  if (engine::Camera* cam = SceneCamera()) {
    dome->transform()->SetPosition(cam->transform()->position());
    cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(kSolidClear);
  }
  // Stands outside the camera branch, so a dome renderer that was switched off is turned on again
  // even when no camera is found.
  if (auto* r = dome->GetComponent<engine::Renderer>()) r->SetEnabled(true);
}

float QamBattlefieldAtmosphereRuntime::Height(float x, float z) { return Tools::Height(x, z); }

std::shared_ptr<engine::Material> QamBattlefieldAtmosphereRuntime::Material(Cache cache) {
  // Count is the array's length, not a material; using it as an index would read one past the end.
  if (cache == Cache::Count) return nullptr;
  // A reference into the cache, so the assignment below also stores the result. A null result is
  // stored as null, which counts as not built, and the next call tries again.
  std::shared_ptr<engine::Material>& held = Slots().cached[static_cast<std::size_t>(cache)];
  if (held) return held;
  const CacheSpec& spec = kCacheSpecs[static_cast<std::size_t>(cache)];
  held = spec.cutout ? CutoutMaterial(spec.name, spec.texture, spec.tint)
                     : TexturedMaterial(spec.name, spec.texture, spec.tint);
  return held;
}

// Runs again on every pass, so each step sets absolute values or reuses what it finds, and
// repeating it does not build anything up.
void QamBattlefieldAtmosphereRuntime::ApplyAtmosphere() {
  State& state = Slots();
  const auto skyTexture = Tools::LoadTexture(SkyTexturePath);
  const auto panoramic = engine::Shader::Find(engine::Shader::kSkyboxPanoramic);
  const auto procedural = engine::Shader::Find(engine::Shader::kSkyboxProcedural);
  // Keeps one sky material and replaces it only when the wanted shader differs, for example when
  // the panorama texture loads on a later pass than the one that fell back to the procedural sky.
  auto ensureSky = [&state](const std::shared_ptr<engine::Shader>& shader, const char* name) {
    if (!state.skyMaterial || state.skyMaterial->shader() != shader) {
      state.skyMaterial = std::make_shared<engine::Material>(shader, name);
    }
    return state.skyMaterial;
  };
  // The panorama needs both its texture and its shader. Failing that the procedural sky is used,
  // and if that shader is missing as well the current sky box is left alone.
  if (skyTexture && panoramic) {
    auto sky = ensureSky(panoramic, "QAM_QuarryHDRISky");
    if (sky->HasProperty("_MainTex")) sky->SetTexture("_MainTex", skyTexture);
    Tools::SetFloatIfPresent(*sky, "_Exposure", 1.08f);
    Tools::SetFloatIfPresent(*sky, "_Rotation", 212.0f);
    RenderSettings::SetSkybox(sky);
  } else if (procedural) {
    auto sky = ensureSky(procedural, "QAM_DesertSky");
    Tools::SetFloatIfPresent(*sky, "_SunSize", 0.045f);
    Tools::SetFloatIfPresent(*sky, "_SunSizeConvergence", 7.0f);
    Tools::SetFloatIfPresent(*sky, "_AtmosphereThickness", 1.15f);
    SetColorIfPresent(*sky, "_SkyTint", Color(0.42f, 0.57f, 0.72f, 1.0f));
    SetColorIfPresent(*sky, "_GroundColor", Color(0.29f, 0.22f, 0.16f, 1.0f));
    Tools::SetFloatIfPresent(*sky, "_Exposure", 1.05f);
    RenderSettings::SetSkybox(sky);
  }

  RenderSettings::SetFog(true);
  RenderSettings::SetFogMode(engine::FogMode::Linear);
  RenderSettings::SetFogColor(Color(0.54f, 0.61f, 0.68f, 1.0f));
  // Linear fog is nil up to 95, half strength at 187.5 and full from 280. That is well short of
  // the 480 far plane, so fogged geometry fades out before it is clipped.
  RenderSettings::SetFogStartDistance(95.0f);
  RenderSettings::SetFogEndDistance(280.0f);

  RenderSettings::SetAmbientMode(engine::AmbientMode::Trilight);
  RenderSettings::SetAmbientSkyColor(Color(0.48f, 0.56f, 0.67f, 1.0f));
  RenderSettings::SetAmbientEquatorColor(Color(0.42f, 0.35f, 0.27f, 1.0f));
  RenderSettings::SetAmbientGroundColor(Color(0.18f, 0.13f, 0.09f, 1.0f));
  RenderSettings::SetAmbientIntensity(1.18f);
  RenderSettings::SetReflectionIntensity(0.55f);

  engine::Light* sun = Tools::FindOrCreateSun("QAM_DesertSun");
  sun->transform()->SetRotation(Quaternion::Euler(37.0f, -34.0f, 0.0f));
  sun->SetColor(Color(1.0f, 0.84f, 0.67f, 1.0f));
  sun->SetIntensity(1.24f);
  sun->SetShadows(engine::LightShadows::Soft);
  sun->SetShadowStrength(0.72f);
  // The two small biases keep lit surfaces from casting shadow patterns on themselves; larger
  // values would visibly detach shadows from their casters.
  sun->SetShadowBias(0.035f);
  sun->SetShadowNormalBias(0.24f);

  engine::Camera* cam = SceneCamera();
  // Sky, fog, ambient light and sun are already set at this point; the camera settings and fill
  // light wait for a pass that finds a camera.
  if (!cam) return;
  cam->SetClearFlags(engine::CameraClearFlags::Skybox);
  cam->SetBackgroundColor(Color(0.3f, 0.42f, 0.55f, 1.0f));
  cam->SetNearClipPlane(0.06f);
  cam->SetFarClipPlane(480.0f);
  Tools::EnsureSpotFill(cam, "QAM_CameraFillLight", Vector3(0.0f, 0.35f, 0.15f), Color(0.86f, 0.9f, 1.0f, 1.0f), 0.82f,
                        10.5f, 82.0f, 52.0f);
}

std::shared_ptr<engine::Mesh> QamBattlefieldAtmosphereRuntime::BuildDomeMesh(float radius, int segments, int rings) {
  auto mesh = std::make_shared<engine::Mesh>("QAM_SkyDomeMesh");
  // Returns an empty mesh, since the loops below divide by both counts.
  if (segments < 1 || rings < 1) return mesh;
  std::vector<Vector3> vertices;
  std::vector<Vector2> uv;
  // With 24 rings and 48 segments this is 25 * 49 = 1225 vertices.
  const std::size_t count = static_cast<std::size_t>(rings + 1) * static_cast<std::size_t>(segments + 1);
  vertices.reserve(count);
  uv.reserve(count);
  for (int i = 0; i <= rings; ++i) {
    // Runs from 0 at the top to pi at the bottom, so the mesh is a whole sphere and not only an
    // upper half.
    const float polar = kPi * static_cast<float>(i) / static_cast<float>(rings);
    // The inclusive end repeats the first column's positions with u = 1 instead of 0. Without that
    // seam column the last strip would squeeze the whole texture backwards into one segment.
    for (int j = 0; j <= segments; ++j) {
      const float azimuth = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
      vertices.emplace_back(radius * std::sin(polar) * std::sin(azimuth), radius * std::cos(polar),
                            radius * std::sin(polar) * std::cos(azimuth));
      uv.emplace_back(static_cast<float>(j) / static_cast<float>(segments),
                      1.0f - static_cast<float>(i) / static_cast<float>(rings));
    }
  }
  std::vector<int> triangles;
  triangles.reserve(static_cast<std::size_t>(segments) * static_cast<std::size_t>(rings) * 12);
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < segments; ++j) {
      // Corners of one grid cell: a and b on ring i, c and d below them on ring i + 1. A row holds
      // segments + 1 vertices, so with 48 segments, i = 1 and j = 2 give a = 51, b = 52, c = 100
      // and d = 101.
      const int a = i * (segments + 1) + j;
      const int b = a + 1;
      const int c = a + segments + 1;
      const int d = c + 1;
      // Two triangles for the cell, then the same two with reversed winding, which makes 12
      // indices. The camera sits inside the sphere, and having both windings keeps the surface
      // visible whichever side the shader culls.
      triangles.insert(triangles.end(), {a, c, b, b, c, d, a, b, c, b, d, c});
    }
  }
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  mesh->SetUV(std::move(uv));
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

void QamBattlefieldAtmosphereRuntime::EnsureSkyDome() {
  State& state = Slots();
  engine::GameObject* dome = state.skyDome.get();
  if (!dome || dome->IsDestroyed()) {
    dome = engine::GameObject::Create("QAM_SKYDOME");
    dome->AddComponent<engine::MeshFilter>()->SetSharedMesh(BuildDomeMesh(DomeRadius, DomeSegments, DomeRings));
    dome->AddComponent<engine::MeshRenderer>();
    dome->transform()->SetLocalScale(Vector3::one());
    // Turn and scale are set only on creation; the position is refreshed on every pass and in
    // LateUpdate.
    dome->transform()->SetRotation(Quaternion::Euler(0, 212, 0));
    state.skyDome = dome;
  }
  const auto texture = Tools::LoadTexture(DomeTexturePath);
  const auto shader = Tools::FirstShader({Tools::ShaderSource::Named(engine::Shader::kUnlitTexture),
                                          Tools::ShaderSource::Named(engine::Shader::kSpriteDefault),
                                          Tools::ShaderSource::Resource(Tools::MobileSafeShaderPath),
                                          Tools::ShaderSource::Named(Tools::MobileSafeShaderName)});
  // If the texture or a shader is missing, the dome stays as it is and the next pass tries again.
  if (texture && shader) {
    if (!state.skyDomeMaterial || state.skyDomeMaterial->shader() != shader) {
      state.skyDomeMaterial = std::make_shared<engine::Material>(shader, "QAM_SkyDomeMaterial");
    }
    engine::Material& m = *state.skyDomeMaterial;
    // The shader comes from a fallback list, so texture and colour are offered under both property
    // names and only those present are set.
    for (std::string_view property : {std::string_view("_MainTex"), std::string_view("_BaseMap")}) {
      if (m.HasProperty(property)) m.SetTexture(property, texture);
    }
    SetColorIfPresent(m, "_Color", Color(1, 1, 1, 1));
    SetColorIfPresent(m, "_BaseColor", Color(1, 1, 1, 1));
    // Lower queues are drawn first, so the dome comes before materials with a higher queue and
    // they can paint over it.
    m.SetRenderQueue(1000);
    auto* r = dome->GetComponent<engine::Renderer>();
    r->SetSharedMaterial(state.skyDomeMaterial);
    // The sphere encloses the whole scene and would otherwise be able to block the sun.
    r->SetShadowCastingMode(engine::ShadowCastingMode::Off);
    r->SetReceiveShadows(false);
  }
  if (engine::Camera* cam = SceneCamera()) {
    dome->transform()->SetPosition(cam->transform()->position());
    cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(kSolidClear);
  }
}

void QamBattlefieldAtmosphereRuntime::EnsureOcean(engine::Transform* root) {
  // The search is by name and not limited to `root`, so an ocean under another parent also
  // prevents a second one.
  if (!root || engine::GameObject::Find("QAM_OCEAN")) return;
  State& state = Slots();
  // The material outlives the plane, so the ocean of a later scene reuses it. A failed build
  // leaves null and is tried again the next time an ocean is needed.
  if (!state.oceanMaterial) {
    state.oceanMaterial = Tools::NewMaterial(Tools::LitShader(), "QAM_OceanMaterial", Color(0.035f, 0.18f, 0.25f, 1));
    if (state.oceanMaterial) {
      Tools::SetFloatIfPresent(*state.oceanMaterial, "_Smoothness", 0.74f);
      Tools::SetFloatIfPresent(*state.oceanMaterial, "_Glossiness", 0.74f);
      Tools::SetFloatIfPresent(*state.oceanMaterial, "_Metallic", 0.08f);
    }
  }
  engine::GameObject* ocean = Tools::Piece(engine::PrimitiveType::Plane, root, "QAM_OCEAN", Vector3(0, 0.02f, 0),
                                           Quaternion::identity(), Vector3(70, 1, 70), state.oceanMaterial, false);
  auto* r = ocean->GetComponent<engine::Renderer>();
  r->SetShadowCastingMode(engine::ShadowCastingMode::Off);
  r->SetReceiveShadows(true);
}

bool QamBattlefieldAtmosphereRuntime::RejectsNaturalPoint(float x, float z) {
  // Two strips along the axes form a cross through the centre. (9, 50) is rejected here, while a
  // coordinate of exactly 10 passes.
  if (std::abs(x) < 10.0f || std::abs(z) < 10.0f) return true;
  for (const auto& c : kClusters) {
    const float dx = x - c[0];
    const float dz = z - c[1];
    // For (30, -20) and the cluster at (42, -28) the offsets are -12 and 8, a distance of about
    // 14.4, so the point is rejected. (60, 60) is about 32.6 from its nearest cluster and passes.
    if (std::sqrt(dx * dx + dz * dz) < 17.0f) return true;
  }
  return false;
}

engine::GameObject* QamBattlefieldAtmosphereRuntime::SpawnNatureModel(engine::Transform* parent, std::string_view path,
                                                                      const std::shared_ptr<engine::Material>& material,
                                                                      std::string_view name, const Vector3& position,
                                                                      float height, float yaw) {
  engine::GameObject* model = NamedInstance(parent, path, name);
  if (!model) return nullptr;
  StandNatureModel(model, position, yaw);
  GiveMaterial(model, material);
  // Scaling works around the pivot and can lift or sink the model's foot, so Ground has to follow
  // it.
  ScaleToHeight(model, height);
  Ground(model, position.y);
  Tools::CastAndReceiveShadows(model);
  return model;
}

engine::GameObject* QamBattlefieldAtmosphereRuntime::SpawnQuiverTree(engine::Transform* parent, std::string_view name,
                                                                     const Vector3& position, float height, float yaw) {
  engine::GameObject* model = NamedInstance(parent, QuiverTreePath, name);
  if (!model) return nullptr;
  StandNatureModel(model, position, yaw);
  const auto leaf = Material(Cache::QuiverLeaf);
  const auto trunk = Material(Cache::QuiverTrunk);
  for (engine::Renderer* r : model->GetComponentsInChildren<engine::Renderer>(true)) {
    std::vector<std::shared_ptr<engine::Material>> slots = r->sharedMaterials();
    // Leaf or trunk is decided by names, ignoring case, and either the object's or the slot
    // material's name is enough. An object "Tree" with slots "quiver_leaf" and "bark" gets leaf,
    // then trunk. A name with "leaves" does not match, because it lacks the letters "LEAF" in a
    // row.
    const bool leafObject = engine::ToUpperInvariant(r->gameObject()->name()).find("LEAF") != std::string::npos;
    // With no slots the loop below would have nothing to fill, so the renderer is given one trunk
    // slot.
    if (slots.empty()) {
      slots.push_back(trunk);
    } else {
      for (auto& slot : slots) {
        const bool leafSlot = slot && engine::ToUpperInvariant(slot->name()).find("LEAF") != std::string::npos;
        slot = leafSlot || leafObject ? leaf : trunk;
      }
    }
    // `slots` is a local copy, so the changes reach the renderer only through this call.
    r->SetSharedMaterials(std::move(slots));
  }
  ScaleToHeight(model, height);
  Ground(model, position.y);
  Tools::CastAndReceiveShadows(model);
  return model;
}

engine::GameObject* QamBattlefieldAtmosphereRuntime::SpawnCombatProp(engine::Transform* parent, std::string_view path,
                                                                     const std::shared_ptr<engine::Material>& material,
                                                                     std::string_view name, float x, float z,
                                                                     float size, float yaw) {
  engine::GameObject* model = NamedInstance(parent, path, name);
  if (!model) return nullptr;
  engine::Transform* t = model->transform();
  const float ground = Height(x, z);
  t->SetPositionAndRotation({x, ground, z}, Quaternion::Euler(0, yaw, 0));
  t->SetLocalScale(Vector3::one());
  GiveMaterial(model, material);
  if (auto b = Tools::UnitedBounds(model)) {
    const Vector3 s = b->size();
    // Props are sized by their longest side, not by height: bounds of 2 x 1 x 0.5 with a size of
    // 1.25 give a factor of 0.625. The bounds are taken after the turn, so changing a prop's yaw
    // can change its scale too. Bounds of almost no size keep unit scale.
    const float largest = std::max({s.x, s.y, s.z});
    if (largest > 0.001f) t->SetLocalScale(t->localScale() * std::clamp(size / largest, 0.02f, 20.0f));
  }
  Ground(model, ground);
  // Must come before the box is added, or the new collider would be switched off along with the
  // model's own.
  Tools::DisableColliders(model);
  // Measured afresh, because scaling and grounding have changed the bounds since the first
  // measurement.
  if (auto b = Tools::UnitedBounds(model)) {
    // The box covers the world bounds: along each local axis, the bounds' extent projected on that axis, unscaled.
    // (The size vector carried into local space would shrink to a sliver on a turned prop.)
    auto box = model->AddComponent<engine::BoxCollider>();
    box->SetCenter(t->InverseTransformPoint(b->center));
    const Vector3 size = b->size();
    const Vector3 scale = t->lossyScale();
    // With bounds of 2 x 1 x 2 and a prop turned by 45 degrees, the right axis is about 0.71 in x
    // and in z, giving 2.83: wide enough to take in the corners of the bounds. At 90 degrees the
    // right axis lies along world z and simply takes the z size.
    auto extent = [&size](const Vector3& axis) {
      return std::abs(axis.x) * size.x + std::abs(axis.y) * size.y + std::abs(axis.z) * size.z;
    };
    // The transform's scale is applied to the collider's size again, so it is divided out here: an
    // extent of 1.25 under a scale of 0.625 is stored as 2. A scale near zero leaves the value
    // undivided.
    auto unscale = [](float v, float s) { return std::abs(s) > 1e-6f ? v / std::abs(s) : v; };
    box->SetSize({unscale(extent(t->right()), scale.x), unscale(extent(t->up()), scale.y),
                  unscale(extent(t->forward()), scale.z)});
  }
  Tools::CastAndReceiveShadows(model);
  return model;
}

void QamBattlefieldAtmosphereRuntime::PlaceNatureScatter(engine::Transform* root) {
  // The holder object doubles as the mark that the scatter exists, so a repeated call adds
  // nothing.
  if (!root || Tools::DirectChild(root, "QAM_REAL_NATURE_DETAIL")) return;
  engine::GameObject* holder = engine::GameObject::Create("QAM_REAL_NATURE_DETAIL");
  holder->transform()->SetParent(root, false);
  engine::Transform* parent = holder->transform();
  // The fixed seed gives the same scatter every time. All three loops draw from this one sequence,
  // so changing a count, a distance range or the order of draws also moves everything placed
  // afterwards.
  BattleRoyale::SeededRandom random(7231);
  auto draw = [&random] { return random.NextUnit(); };
  auto clamp01 = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
  for (int n = 0; n < 13; ++n) {
    const Vector3 p = PickNaturalPoint(draw, 42.0f, 78.0f);
    // Size and yaw are drawn in separate statements because C++ does not fix the order in which
    // call arguments are evaluated. Drawing them before the spawn also means that a missing
    // template does not shift the numbers for later models.
    const float t = clamp01(draw());
    const float yaw = static_cast<float>(draw()) * 360.0f;
    SpawnNatureModel(parent, DeadTreePath, Material(Cache::DeadTree), Tools::Numbered("QAM_DEAD_TREE_", n), p,
                     4.5f + 2.7f * t, yaw);
  }
  // Stumps may stand closer in than the dead trees, from 30 instead of 42, and are 0.65 to 1.35
  // tall.
  for (int n = 0; n < 18; ++n) {
    const Vector3 p = PickNaturalPoint(draw, 30.0f, 80.0f);
    const float t = clamp01(draw());
    const float yaw = static_cast<float>(draw()) * 360.0f;
    SpawnNatureModel(parent, StumpPath, Material(Cache::Stump), Tools::Numbered("QAM_TREE_STUMP_", n), p,
                     0.65f + 0.7f * t, yaw);
  }
  for (int n = 0; n < 34; ++n) {
    const Vector3 p = PickNaturalPoint(draw, 18.0f, 82.0f);
    const float t = clamp01(draw());
    const float yaw = static_cast<float>(draw()) * 360.0f;
    // Alternates the two shrub models; path and material must switch together.
    const bool even = n % 2 == 0;
    SpawnNatureModel(parent, even ? Shrub03Path : Shrub04Path, Material(even ? Cache::Shrub03 : Cache::Shrub04),
                     Tools::Numbered("QAM_REAL_SHRUB_", n), p, 0.55f + 0.7f * t, yaw);
  }
}

void QamBattlefieldAtmosphereRuntime::PlaceCombatProps(engine::Transform* root) {
  if (!root || Tools::DirectChild(root, "QAM_COMBAT_DETAIL")) return;
  engine::GameObject* holder = engine::GameObject::Create("QAM_COMBAT_DETAIL");
  holder->transform()->SetParent(root, false);
  engine::Transform* parent = holder->transform();
  const auto crate = Material(Cache::Crate);
  const auto barrel = Material(Cache::Barrel);
  const auto barrier = Material(Cache::Barrier);
  // Offsets from a cluster centre: with k = 1 and i = 2 the crate stands at (42 - 10, -28 + 8) =
  // (32, -20). The farthest offset is about 13.9 long, inside the 17 that RejectsNaturalPoint
  // keeps clear.
  constexpr float kCrateOffsets[4][2] = {{-12, -7}, {11, -6}, {-10, 8}, {12, 7}};
  constexpr float kBarrelOffsets[4][2] = {{-6, -10}, {6, -10}, {-6, 10}, {6, 10}};
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 4; ++i) {
      // Each cluster owns eight numbers, crates the first four and barrels the next four, so names
      // run from 0 to 31 without a clash. The number also sets the yaw: crate 9 gets 10 * 37 =
      // 370, which wraps to 10 degrees.
      const int n = 8 * k + i;
      SpawnCombatProp(parent, CratePath, crate, Tools::Numbered("QAM_CRATE_", n), kClusters[k][0] + kCrateOffsets[i][0],
                      kClusters[k][1] + kCrateOffsets[i][1], 1.25f, static_cast<float>(((n + 1) * 37) % 360));
    }
    for (int i = 0; i < 4; ++i) {
      const int n = 8 * k + 4 + i;
      SpawnCombatProp(parent, BarrelPath, barrel, Tools::Numbered("QAM_BARREL_", n),
                      kClusters[k][0] + kBarrelOffsets[i][0], kClusters[k][1] + kBarrelOffsets[i][1], 0.95f,
                      static_cast<float>(((n + 1) * 53) % 360));
    }
  }
  struct Spot {
    float x, z;
  };
  // From here on the spots are world coordinates, not offsets from a cluster.
  const Spot dropCrates[] = {{39, 17}, {42, 25}, {50, 14}, {54, 23}};
  for (int n = 0; n < 4; ++n) {
    SpawnCombatProp(parent, CratePath, crate, Tools::Numbered("QAM_DROP_CRATE_", n), dropCrates[n].x, dropCrates[n].z,
                    1.35f, 61.0f * static_cast<float>(n) + 22.0f);
  }
  const Spot dropBarrels[] = {{38, 23}, {52, 18}, {47, 28}};
  for (int n = 0; n < 3; ++n) {
    SpawnCombatProp(parent, BarrelPath, barrel, Tools::Numbered("QAM_DROP_BARREL_", n), dropBarrels[n].x,
                    dropBarrels[n].z, 1.18f, 37.0f * static_cast<float>(n));
  }
  const Spot dropBarriers[] = {{41, 11}, {55, 17}, {50, 30}, {36, 28}};
  for (int n = 0; n < 4; ++n) {
    SpawnCombatProp(parent, BarrierPath, barrier, Tools::Numbered("QAM_DROP_BARRIER_", n), dropBarriers[n].x,
                    dropBarriers[n].z, 2.45f, n % 2 == 0 ? 80.0f : 12.0f);
  }
  const Spot containers[] = {{27, 16}, {64, 27}, {31, 37}};
  const float containerYaws[] = {82, 12, 96};
  for (int n = 0; n < 3; ++n) {
    SpawnCombatProp(parent, ContainerPath, Material(Cache::Container), Tools::Numbered("QAM_DROP_CONTAINER_", n),
                    containers[n].x, containers[n].z, 5.0f, containerYaws[n]);
  }
  const Spot fences[] = {{31, 23}, {35, 34}, {42, 34}, {49, 34}, {57, 31}};
  const float fenceYaws[] = {8, 90, 90, 90, 16};
  for (int n = 0; n < 5; ++n) {
    SpawnCombatProp(parent, FencePath, Material(Cache::Fence), Tools::Numbered("QAM_DROP_FENCE_", n), fences[n].x,
                    fences[n].z, 4.4f, fenceYaws[n]);
  }
  const Spot quivers[] = {{24, 12}, {66, 14}, {63, 39}};
  for (int n = 0; n < 3; ++n) {
    const float x = quivers[n].x;
    const float z = quivers[n].z;
    // SpawnQuiverTree takes a full position, so the ground height is looked up here, whereas
    // SpawnCombatProp does it itself. The three trees are 5.2, 5.75 and 6.3 tall.
    SpawnQuiverTree(parent, Tools::Numbered("QAM_DROP_QUIVER_", n), {x, Height(x, z), z},
                    0.55f * static_cast<float>(n) + 5.2f, 97.0f * static_cast<float>(n) + 18.0f);
  }
  // Hand-set spots are not tested by RejectsNaturalPoint; (40, 38) lies under 3 from the cluster
  // at (38, 36). Heights repeat as 0.85, 0.98 and 1.11.
  const Spot shrubs[] = {{29, 12}, {35, 12}, {59, 15}, {61, 29}, {40, 38}, {51, 38}, {29, 29}, {56, 11}};
  for (int n = 0; n < 8; ++n) {
    const float x = shrubs[n].x;
    const float z = shrubs[n].z;
    const bool even = n % 2 == 0;
    SpawnNatureModel(parent, even ? Shrub03Path : Shrub04Path, Material(even ? Cache::Shrub03 : Cache::Shrub04),
                     Tools::Numbered("QAM_DROP_SHRUB_", n), {x, Height(x, z), z},
                     0.85f + 0.13f * static_cast<float>(n % 3), 43.0f * static_cast<float>(n));
  }
  // Eight barriers stand close around the centre and four farther out at 27. The yaw follows the
  // position in this list, 90 degrees for even and 0 for odd, so inserting a spot turns every
  // barrier after it.
  const Spot barriers[] = {{-13, -5}, {-13, 5}, {13, -5}, {13, 5},  {-5, -13}, {5, -13},
                           {-5, 13},  {5, 13},  {-27, 4}, {27, -4}, {4, -27},  {-4, 27}};
  for (int n = 0; n < 12; ++n) {
    SpawnCombatProp(parent, BarrierPath, barrier, Tools::Numbered("QAM_BARRIER_", n), barriers[n].x, barriers[n].z,
                    2.35f, n % 2 == 0 ? 90.0f : 0.0f);
  }
}

}  // namespace Zor::Presentation
