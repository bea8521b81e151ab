#pragma once
// Zor::Presentation::QamMobileVisualBudgetRuntime: hides set-dressing props ("QAM_" objects named with a size token)
// beyond a distance from the main camera that depends on the prop's size class and the graphics preset. Every 0.5 s
// of game time it applies the budget to a cache rebuilt on scene loads and every 8 s; it touches a renderer only
// when its visibility changes, and switches back on only what it switched off itself. Characters and vehicles (under
// a visual holder component) are never budgeted. One persistent instance, "QAM_MobileVisualBudgetRuntime".
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace Zor::Presentation {

class QamMobileVisualBudgetRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamMobileVisualBudgetRuntime)
 public:
  /// A cached prop renderer and its size class (1 small, 2 medium, 3 large).
  struct Entry {
    engine::Ref<engine::Renderer> Renderer;
    std::uint8_t Bucket = 0;
    engine::Vector3 centre;          ///< the world bounds' centre, measured at `stamp`
    std::uint64_t stamp = ~0ull;     ///< the transform change stamp `centre` belongs to
  };

  /// Start-up hook: creates the persistent instance unless one exists.
  static void Bootstrap();
  static QamMobileVisualBudgetRuntime* Instance();

  /// The size class of a prop named `objectName`: 0 when not budgeted ("QAM_" with exact case, then the small,
  /// medium and large tokens in that order, ignoring case).
  static std::uint8_t BucketFor(std::string_view objectName);
  /// The visibility limit in metres of `bucket` (1..3) under `preset` (0 or below low, 1 medium, above high).
  static float LimitFor(int preset, std::uint8_t bucket);

  int CachedRendererCount() const { return static_cast<int>(entries.size()); }
  int ActivePreset() const { return activePreset; }

  /// Takes every budgeted renderer on an active object, and the main camera.
  void RebuildCache();
  /// One pass: each cached renderer on when within its limit of the camera, off beyond it.
  void ApplyBudget();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  std::vector<Entry> entries;
  engine::Ref<engine::Camera> cachedCamera;
  float nextRecache = 0.0f;
  int activePreset = -1;

  ZOR_FIELDS(nextRecache, activePreset)

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void OnPresetChanged(int preset);
  engine::Routine BudgetLoop();

  // What the budget switched off itself (carried over cache rebuilds).
  std::unordered_map<const engine::Renderer*, engine::Ref<engine::Renderer>> hiddenByBudget_;
};

}  // namespace Zor::Presentation
