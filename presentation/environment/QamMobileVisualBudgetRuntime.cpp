/*
 * Shows or hides props by name and camera distance. Bootstrap creates one object; enabling it
 * subscribes to scene loads and preset changes, fills the cache and starts a coroutine that
 * applies the budget and refills the cache from time to time. RebuildCache picks the renderers and
 * ApplyBudget looks at those alone, so a new prop is ignored until the next rebuild. What was
 * hidden is remembered in a map apart from the cache, because each rebuild throws the cache away.
 */
#include "presentation/environment/QamMobileVisualBudgetRuntime.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "engine/core/Singleton.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"
#include "presentation/environment/StarterPlaneVisual.h"
#include "presentation/environment/StarterProceduralCharacterVisual.h"
#include "presentation/environment/StarterProceduralVehicleVisual.h"

namespace Zor::Presentation {

namespace {

constexpr std::string_view kPrefix = "QAM_";
constexpr std::array<std::string_view, 5> kSmallTokens = {"barrel", "supply", "generator", "sandbag", "fence"};
constexpr std::array<std::string_view, 5> kMediumTokens = {"fuel", "guardhouse", "barricade", "crate", "rock"};
constexpr std::array<std::string_view, 4> kLargeTokens = {"warehouse", "hangar", "watchtower", "radio"};

// Metres by preset row (low, medium, high) and bucket (small, medium, large).
constexpr float kLimits[3][3] = {{70, 120, 190}, {95, 155, 240}, {120, 200, 300}};

struct InstanceSlot {
  engine::Ref<QamMobileVisualBudgetRuntime> instance;
};

InstanceSlot& Slot() { return engine::PerApplication<InstanceSlot>(); }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Whether `name` contains one of the lower-case `tokens`, comparing ASCII letters without case.
template <std::size_t N>
bool ContainsAny(std::string_view name, const std::array<std::string_view, N>& tokens) {
  for (std::string_view token : tokens) {
    // The bound is written as a sum because `name.size() - token.size()` would wrap around for a
    // name shorter than the token.
    for (std::size_t i = 0; i + token.size() <= name.size(); ++i) {
      std::size_t k = 0;
      while (k < token.size() && Lower(name[i + k]) == token[k]) ++k;
      if (k == token.size()) return true;
    }
  }
  return false;
}

// The objects that carry a character or vehicle visual holder now.
std::unordered_set<const engine::Transform*> HolderObjects() {
  // Raw pointers, good only while no object is destroyed; RebuildCache uses the set at once and
  // drops it.
  std::unordered_set<const engine::Transform*> holders;
  for (auto* c : engine::FindObjectsOfType<StarterProceduralCharacterVisual>(true)) holders.insert(c->transform());
  for (auto* c : engine::FindObjectsOfType<StarterProceduralVehicleVisual>(true)) holders.insert(c->transform());
  for (auto* c : engine::FindObjectsOfType<StarterPlaneVisual>(true)) holders.insert(c->transform());
  return holders;
}

// The walk starts at `t` itself, so a renderer on the holder object counts as well as one deeper
// down.
bool UnderVisualHolder(const engine::Transform* t, const std::unordered_set<const engine::Transform*>& holders) {
  if (holders.empty()) return false;
  for (; t; t = t->parent()) {
    if (holders.contains(t)) return true;
  }
  return false;
}

}  // namespace

void QamMobileVisualBudgetRuntime::Bootstrap() {
  if (Slot().instance) return;
  engine::GameObject* go = engine::GameObject::Create("QAM_MobileVisualBudgetRuntime");
  engine::DontDestroyOnLoad(go);
  Slot().instance = go->AddComponent<QamMobileVisualBudgetRuntime>();
}

QamMobileVisualBudgetRuntime* QamMobileVisualBudgetRuntime::Instance() { return Slot().instance.get(); }

// Tokens match anywhere in the name and the first class that matches wins: "QAM_Warehouse_Fence"
// is 1 through "fence", although "warehouse" alone would give 3.
std::uint8_t QamMobileVisualBudgetRuntime::BucketFor(std::string_view name) {
  if (!name.starts_with(kPrefix)) return 0;
  if (ContainsAny(name, kSmallTokens)) return 1;
  if (ContainsAny(name, kMediumTokens)) return 2;
  if (ContainsAny(name, kLargeTokens)) return 3;
  return 0;
}

float QamMobileVisualBudgetRuntime::LimitFor(int preset, std::uint8_t bucket) {
  // Out-of-range arguments fall to the nearest row or column: preset 1 with bucket 2 reads
  // kLimits[1][1], 155 m, and bucket 0 is treated as 1.
  const int row = preset <= 0 ? 0 : preset == 1 ? 1 : 2;
  return kLimits[row][std::clamp<int>(bucket, 1, 3) - 1];
}

void QamMobileVisualBudgetRuntime::OnEnable() {
  // Removing before adding keeps each handler registered once however often the component is
  // enabled.
  engine::SceneManager::sceneLoaded().Remove(this, &QamMobileVisualBudgetRuntime::OnSceneLoaded);
  engine::SceneManager::sceneLoaded().Add(this, &QamMobileVisualBudgetRuntime::OnSceneLoaded);
  Core::DeviceGraphicsConfigurator::PresetChanged().Remove(this, &QamMobileVisualBudgetRuntime::OnPresetChanged);
  Core::DeviceGraphicsConfigurator::PresetChanged().Add(this, &QamMobileVisualBudgetRuntime::OnPresetChanged);
  // The event reports only later changes, so the preset in force now has to be read here.
  activePreset = Core::DeviceGraphicsConfigurator::CurrentPreset();
  RebuildCache();
  StartCoroutine(BudgetLoop());
}

void QamMobileVisualBudgetRuntime::OnDisable() {
  engine::SceneManager::sceneLoaded().Remove(this, &QamMobileVisualBudgetRuntime::OnSceneLoaded);
  Core::DeviceGraphicsConfigurator::PresetChanged().Remove(this, &QamMobileVisualBudgetRuntime::OnPresetChanged);
}

void QamMobileVisualBudgetRuntime::OnDestroy() {
  // The slot is cleared only by the instance it holds, so destroying another one leaves it alone.
  if (Slot().instance.get() == this) Slot().instance = nullptr;
}

void QamMobileVisualBudgetRuntime::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
  cachedCamera = nullptr;
  // Zero makes the loop's next pass rebuild once more, which picks up props created just after the
  // load.
  nextRecache = 0.0f;
  RebuildCache();
}

void QamMobileVisualBudgetRuntime::OnPresetChanged(int preset) { activePreset = std::clamp(preset, 0, 2); }

engine::Routine QamMobileVisualBudgetRuntime::BudgetLoop() {
  while (true) {
    co_await engine::WaitForSeconds(0.5f);
    if (!enabled()) co_return;
    const float now = engine::Time::unscaledTime();
    // The 8 s are counted in unscaled time but tested only after a scaled wait, so a rebuild falls
    // on the first pass at or after its due time, and none happens while game time stands still.
    if (now >= nextRecache) {
      nextRecache = now + 8.0f;
      RebuildCache();
    }
    ApplyBudget();
  }
}

void QamMobileVisualBudgetRuntime::RebuildCache() {
  entries.clear();
  cachedCamera = engine::Camera::main();
  const auto holders = HolderObjects();
  for (engine::Renderer* r : engine::FindObjectsOfType<engine::Renderer>()) {
    const std::uint8_t bucket = BucketFor(r->gameObject()->name());
    if (bucket == 0 || UnderVisualHolder(r->transform(), holders)) continue;
    // The all-ones stamp differs from the transform's, so the first ApplyBudget measures the
    // centre.
    entries.push_back({engine::Ref<engine::Renderer>(r), bucket, {}, ~0ull});
  }
  std::erase_if(hiddenByBudget_, [](const auto& kv) { return !kv.second; });
}

void QamMobileVisualBudgetRuntime::ApplyBudget() {
  engine::Camera* camera = cachedCamera ? cachedCamera.get() : engine::Camera::main();
  if (!camera) return;
  const engine::Vector3 eye = camera->transform()->position();
  // Runs from the back so that erasing a destroyed renderer shifts only entries already handled.
  for (std::size_t i = entries.size(); i-- > 0;) {
    engine::Renderer* r = entries[i].Renderer.get();
    if (!r) {
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    Entry& entry = entries[i];
    // The bounds are measured again only after the prop moved.
    if (const std::uint64_t stamp = r->transform()->changeStamp(); stamp != entry.stamp) {
      entry.stamp = stamp;
      entry.centre = r->bounds().center;
    }
    const float limit = LimitFor(activePreset, entry.Bucket);
    // Squares are compared to save a root, and the limit itself is inside: at 70 m, 4900 <= 4900
    // shows the prop, while 71 m gives 5041 and hides it.
    const bool within = (entry.centre - eye).sqrMagnitude() <= limit * limit;
    if (within) {
      // Only what the budget hid comes back; renderers others switched off stay off.
      if (auto it = hiddenByBudget_.find(r); it != hiddenByBudget_.end()) {
        const bool ours = it->second.get() == r;  // not a newer renderer at a freed one's address
        hiddenByBudget_.erase(it);
        if (ours && !r->enabled()) r->SetEnabled(true);
      }
    } else if (r->enabled()) {
      r->SetEnabled(false);
      hiddenByBudget_.emplace(r, engine::Ref<engine::Renderer>(r));
    }
  }
}

}  // namespace Zor::Presentation
