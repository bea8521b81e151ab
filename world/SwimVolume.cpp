/*
 * Keeps one list of enabled water volumes per application and answers, for a foot position,
 * whether one of them holds it and how high the highest such surface is. Volumes join the list
 * when enabled and leave it when disabled; the query walks it, asks each live volume whether it
 * holds the foot, and merges the heights. Both answers come from the renderer found in Awake, so
 * that lookup has to run first. A separate start-up pass adds volumes to scene renderers that pass
 * a name and size test.
 */
#include "world/SwimVolume.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"

namespace Zor::World {

namespace {

constexpr float kMinDepth = 1.0f;
constexpr float kMinTolerance = 0.05f;
constexpr float kMaxWaterHeight = 3.0f;
constexpr float kMinWaterLength = 8.0f;

// Every enabled volume, in the order they were enabled; kept per application and cleaned lazily by the query.
struct ActiveSwimVolumes {
  struct Entry {
    engine::Ref<SwimVolume> volume;
    const SwimVolume* identity;  // lets a volume being destroyed still find itself in its own OnDisable
  };
  std::vector<Entry> entries;
};

// Null when there is no current application; the callers then treat the list as empty.
ActiveSwimVolumes* ActiveList() {
  engine::Application* app = engine::Application::Current();
  return app ? &app->Service<ActiveSwimVolumes>() : nullptr;
}

}  // namespace

void SwimVolume::Awake() {
  engine::Renderer* renderer = GetComponent<engine::Renderer>();
  // Inactive children count as well, so water whose mesh is switched off still has bounds to read.
  if (!renderer) renderer = GetComponentInChildren<engine::Renderer>(true);
  cachedRenderer_ = renderer;
}

void SwimVolume::OnEnable() {
  ActiveSwimVolumes* list = ActiveList();
  if (!list) return;
  for (const auto& entry : list->entries) {
    // A second enable must not add a second entry, or ActiveCount would count the volume twice.
    if (entry.identity == this) return;
  }
  list->entries.push_back({engine::Ref<SwimVolume>(this), this});
}

void SwimVolume::OnDisable() {
  ActiveSwimVolumes* list = ActiveList();
  if (!list) return;
  std::erase_if(list->entries, [this](const auto& entry) { return entry.identity == this; });
}

float SwimVolume::SurfaceY() const {
  if (const engine::Renderer* renderer = cachedRenderer_) return renderer->bounds().max().y;
  return transform()->position().y;
}

bool SwimVolume::Contains(const engine::Vector3& foot) const {
  const engine::Renderer* renderer = cachedRenderer_;
  if (!renderer) return false;
  const engine::Bounds b = renderer->bounds();
  const engine::Vector3 lo = b.min();
  const engine::Vector3 hi = b.max();
  if (foot.x < lo.x || foot.x > hi.x || foot.z < lo.z || foot.z > hi.z) return false;
  const float top = hi.y;
  // Both limits are measured from the top of the bounds, so the mesh's thickness plays no part:
  // with the top at 0 and the default tuning, foot heights from -4.5 to 0.2 count.
  return foot.y <= top + std::max(surfaceTolerance, kMinTolerance) && foot.y >= top - std::max(maxDepth, kMinDepth);
}

bool SwimVolume::TryGetSurface(const engine::Vector3& foot, float& surfaceY) {
  // Written before the early return, so the caller's old value is replaced even without a list; as
  // the starting point it loses to any finite surface.
  surfaceY = -std::numeric_limits<float>::infinity();
  bool found = false;
  ActiveSwimVolumes* list = ActiveList();
  if (!list) return false;
  auto& entries = list->entries;
  // Walks backwards because erasing entry i shifts only the entries after it, which have already
  // been visited. An empty list ends the loop at once.
  for (std::size_t i = entries.size(); i-- > 0;) {
    SwimVolume* volume = entries[i].volume;
    if (!volume) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (!volume->isActiveAndEnabled() || !volume->Contains(foot)) continue;
    found = true;
    surfaceY = std::max(surfaceY, volume->SurfaceY());
  }
  return found;
}

int SwimVolume::ActiveCount() {
  ActiveSwimVolumes* list = ActiveList();
  return list ? static_cast<int>(list->entries.size()) : 0;
}

bool SwimVolume::LooksLikeWater(const engine::Renderer& renderer) {
  const std::string name = engine::ToLowerInvariant(renderer.gameObject()->name());
  const bool watery =
      engine::Contains(name, "water") || engine::Contains(name, "ocean") || engine::Contains(name, "sea");
  // The exclusions win over a match: "SeaTank" contains "sea" but is refused.
  if (!watery || engine::Contains(name, "tower") || engine::Contains(name, "tank")) return false;
  const engine::Vector3 size = renderer.bounds().size();
  return size.y <= kMaxWaterHeight && (size.x >= kMinWaterLength || size.z >= kMinWaterLength);
}

void SwimVolume::InstallAuthoredWater() {
  const engine::Scene scene = engine::SceneManager::GetActiveScene();
  if (!engine::EqualsIgnoreCase(scene.name(), "Match")) return;
  for (engine::Renderer* renderer : engine::FindObjectsOfType<engine::Renderer>()) {
    engine::GameObject* go = renderer->gameObject();
    if (!(go->scene() == scene) || !go->activeInHierarchy()) continue;
    // Skipping objects that already have a volume keeps their authored tuning and lets a repeated
    // call add nothing.
    if (go->GetComponent<SwimVolume>() || !LooksLikeWater(*renderer)) continue;
    go->AddComponent<SwimVolume>();
  }
}

}  // namespace Zor::World
