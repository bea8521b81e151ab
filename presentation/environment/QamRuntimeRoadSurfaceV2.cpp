/*
 * Covers the marked environment root with thin cubes laid along fixed road lines, each cube placed
 * at the terrain height under its own centre. A scene load starts a coroutine that waits for the
 * root and then hands its transform to BuildRoads, which creates one holder object and fills it
 * through CreateSegment, directly or by way of CreateRoute. The holder doubles as the record that
 * a root is finished, because its presence as a direct child stops a second build. All segments of
 * a build share the single material kept in State.
 */
#include "presentation/environment/QamRuntimeRoadSurfaceV2.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Singleton.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "presentation/common/PresentationPasses.h"
#include "presentation/common/SceneService.h"
#include "presentation/environment/EnvironmentLayerTools.h"
#include "presentation/environment/QamRuntimeEnvironmentV2.h"
#include "presentation/environment/QamRuntimeEnvironmentV2Marker.h"

namespace Zor::Presentation {

namespace {

using engine::Vector3;
using Tools = EnvironmentLayerTools;

struct State {
  std::shared_ptr<engine::Material> roadMaterial;
};

State& Slots() { return engine::PerApplication<State>(); }

constexpr float kRadToDeg = 57.29577951308232f;

}  // namespace

void QamRuntimeRoadSurfaceV2::Bootstrap() {}

QamRuntimeRoadSurfaceV2* QamRuntimeRoadSurfaceV2::Activate() {
  return InstallSceneService<QamRuntimeRoadSurfaceV2>("QAM_RuntimeRoadSurfaceV2",
                                                      &QamRuntimeRoadSurfaceV2::OnSceneLoaded);
}

QamRuntimeRoadSurfaceV2* QamRuntimeRoadSurfaceV2::Instance() {
  return engine::Singleton<QamRuntimeRoadSurfaceV2>::Get().get();
}

void QamRuntimeRoadSurfaceV2::OnDestroy() { ReleaseSceneService(this, &QamRuntimeRoadSurfaceV2::OnSceneLoaded); }

void QamRuntimeRoadSurfaceV2::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) { StartCoroutine(WaitForRoot()); }

engine::Routine QamRuntimeRoadSurfaceV2::WaitForRoot() {
  if (!ActiveSceneIs("Match")) co_return;
  // Remembers which load this wait belongs to. If another scene loads meanwhile, the count differs
  // and this coroutine ends, leaving the new scene to the coroutine its own load started.
  const int loads = engine::SceneManager::loadCount();
  co_await engine::NextFrame();
  for (int check = 0; check < Checks; ++check) {
    // Waiting at the top rather than the bottom means the `continue` below still passes through
    // the delay. The 25 checks contain 24 waits, so the search spans about 4.8 s after the first
    // frame.
    if (check > 0) co_await engine::WaitForSecondsRealtime(CheckIntervalSeconds);
    if (engine::SceneManager::loadCount() != loads) co_return;
    engine::GameObject* root = engine::GameObject::Find(QamRuntimeEnvironmentV2::RootName);
    // The name alone is not enough: an object so named but without the marker counts as not ready,
    // and the search goes on.
    if (!root || !root->GetComponent<QamRuntimeEnvironmentV2Marker>()) continue;
    if (!Tools::DirectChild(root->transform(), SurfacesName)) BuildRoads(root->transform());
    co_return;
  }
}

std::shared_ptr<engine::Material> QamRuntimeRoadSurfaceV2::RoadMaterial() {
  // A reference into the shared state, so the assignment below fills the cache itself. If creation
  // fails the slot stays null and the next call tries again.
  std::shared_ptr<engine::Material>& held = Slots().roadMaterial;
  if (held) return held;
  held = Tools::NewMaterial(Tools::LitShader(), "QAM_V2_RoadSurface", engine::Color(0.72f, 0.65f, 0.54f, 1.0f));
  if (!held) return held;
  Tools::SetMainAndBaseTexture(*held, Tools::LoadTexture(SandTexturePath), engine::Vector2(3.5f, 1.2f));
  Tools::SetFloatIfPresent(*held, "_Smoothness", 0.05f);
  return held;
}

engine::GameObject* QamRuntimeRoadSurfaceV2::CreateSegment(engine::Transform* parent, const Vector3& position,
                                                           const Vector3& scale, float yRotation,
                                                           const std::shared_ptr<engine::Material>& material,
                                                           std::string_view prefix) {
  return Tools::Piece(engine::PrimitiveType::Cube, parent, std::string(prefix) + "_SURFACE", position,
                      engine::Quaternion::Euler(0.0f, yRotation, 0.0f), scale, material, false);
}

void QamRuntimeRoadSurfaceV2::CreateRoute(engine::Transform* parent, const engine::Vector2& from,
                                          const engine::Vector2& to, float width,
                                          const std::shared_ptr<engine::Material>& material, std::string_view prefix) {
  const float dx = to.x - from.x;
  const float dz = to.y - from.y;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Written as a negated comparison so that a NaN length is rejected too; the divisions below then
  // have a length of at least 0.1.
  if (!(length >= 0.1f)) return;
  const float ux = dx / length;
  const float uz = dz / length;
  // Yaw is measured from +z towards +x because a segment's length lies on its local z axis. A
  // route heading along +x has ux = 1 and uz = 0, giving 90 degrees.
  const float yaw = std::atan2(ux, uz) * kRadToDeg;
  // Rounding up keeps each step at 5 or less, and the steps are equal so the last one is no stub.
  // ROAD_POI4 is 26 long: ceil(5.2) gives 6 steps of about 4.33, with the first centre about 2.17
  // from the start.
  const int n = std::max(1, static_cast<int>(std::ceil(length / 5.0f)));
  const float s = length / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float along = s * (static_cast<float>(i) + 0.5f);
    const float x = from.x + ux * along;
    const float z = from.y + uz * along;
    CreateSegment(parent, {x, Tools::Height(x, z) + 0.05f, z}, {width, 0.045f, s + 0.35f}, yaw, material, prefix);
  }
}

void QamRuntimeRoadSurfaceV2::BuildRoads(engine::Transform* parent) {
  if (!parent) return;
  engine::GameObject* surfaces = engine::GameObject::Create(std::string(SurfacesName));
  surfaces->transform()->SetParent(parent, false);
  engine::Transform* holder = surfaces->transform();
  // Only the renderers go off; the coarse road objects stay in place with their other components.
  for (engine::Renderer* r : parent->gameObject()->GetComponentsInChildren<engine::Renderer>(true)) {
    const std::string& name = r->gameObject()->name();
    if (name == "ROAD_MAIN_EW" || name == "ROAD_MAIN_NS" || name == "ROAD_DIAGONAL") r->SetEnabled(false);
  }
  const auto material = RoadMaterial();
  // Centres are 6 apart and segments 6.35 long, so neighbours overlap by 0.35 and leave no gap
  // where the height changes. The 25 positions run from -72 to 72 on both axes, with length and
  // width swapped between the two calls.
  for (int d = -72; d <= 72; d += 6) {
    const float f = static_cast<float>(d);
    CreateSegment(holder, {f, Tools::Height(f, 0.0f) + 0.045f, 0.0f}, {6.35f, 0.045f, 6.4f}, 0.0f, material, "ROAD_EW");
    CreateSegment(holder, {0.0f, Tools::Height(0.0f, f) + 0.045f, f}, {6.4f, 0.045f, 6.35f}, 0.0f, material, "ROAD_NS");
  }
  // The two factors are the cosine and sine of 35 degrees, a unit direction, so centres stay 6
  // apart along the line. Stepping from -58 by 6 makes 56 the last value used.
  for (int d = -58; d <= 58; d += 6) {
    const float x = 0.81915206f * static_cast<float>(d);
    const float z = 0.57357645f * static_cast<float>(d);
    CreateSegment(holder, {x, Tools::Height(x, z) + 0.05f, z}, {6.35f, 0.045f, 4.6f}, 35.0f, material, "ROAD_DIAG");
  }
  CreateRoute(holder, {54, 10}, {47, 31}, 2.55f, material, "ROAD_DROP");
  CreateRoute(holder, {27, 29}, {53, 29}, 2.75f, material, "ROAD_POI4");
}

}  // namespace Zor::Presentation
