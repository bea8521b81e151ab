#pragma once
// Zor::World::MobileWorldOptimizer: keeps the match scene cheap on phones. At a fixed interval of unscaled time it
// switches the cached static world's renderers on or off by their distance from the local player (else the main
// camera), and its colliders likewise with a shorter distance; aboard the drop plane or under the parachute it draws
// much farther. Every rescan (8 s) rebuilds the cache and switches the legacy world off. Dynamic gameplay objects
// (participants, vehicles, the drop plane, the safe zone, remote players and anything with a rigid body) are never
// touched. Distances and interval follow the quality preset and its change event.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "match/MatchParticipant.h"
#include "presentation/environment/QamProductionVisualController.h"

namespace Zor::World {

class MobileWorldOptimizer : public engine::Behaviour {
  ZOR_COMPONENT(MobileWorldOptimizer)
 public:
  /// Start-up hook: in a scene named "Match" (ignoring case) without an optimizer, creates "Zor_MobileWorldOptimizer".
  static void Install();

  /// Sets the five tiered values for `preset` (clamped to 0..2).
  void ApplyQualityTier(int preset);
  /// Applies the tier and makes the next culling pass due at once.
  void OnPresetChanged(int preset);
  float VisibleDistance() const { return visibleDistance; }
  float ColliderDistance() const { return colliderDistance; }
  float UpdateInterval() const { return updateInterval; }
  /// Whether a target exists and the point lies within highDetailDistance of it (boundary included).
  bool IsHighDetail(const engine::Vector3& worldPosition) const;

  // Settings; the first five are overwritten by the quality tier at start and on every preset change.
  float highDetailDistance = 180.0f;    ///< m, radius of the high-detail query
  float visibleDistance = 360.0f;       ///< m, render radius on foot
  float colliderDistance = 125.0f;      ///< m, collider radius
  float flightVisibleDistance = 900.0f; ///< m, render radius aboard the plane or under the parachute
  float updateInterval = 0.85f;         ///< s between two culling passes
  float recacheInterval = 8.0f;         ///< s between two rescans of the scene

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  ZOR_FIELDS(highDetailDistance, visibleDistance, colliderDistance, flightVisibleDistance, updateInterval,
             recacheInterval)

  // Run-time state (public for inspection).
  std::vector<engine::Ref<engine::Renderer>> worldRenderers;
  std::vector<engine::Ref<engine::Collider>> worldColliders;
  engine::Ref<engine::Transform> target;
  engine::Ref<BattleRoyale::MatchParticipant> localParticipant;
  float nextUpdate = 0.0f;
  float nextRecache = 0.0f;

 private:
  // What a pass needs of one cached renderer or collider beyond its reference. The name tests are kept for the name
  // they were made on and the bounds centre for the transform change it was measured at, so a pass repeats neither
  // unless the name or the pose changed.
  struct Entry {
    engine::GameObject* object = nullptr;
    engine::Transform* transform = nullptr;
    std::string name;
    bool nameRule = false;  // renderers: IsAlwaysVisible; colliders: IsAlwaysCollision
    Presentation::QamProductionVisualController::ExternalReplacementRule replacement;  // renderers only
    std::uint64_t stamp = 0;  // transform change stamp of `centre` and `root`
    engine::Vector3 centre;
    const engine::Transform* root = nullptr;
  };

  void ResolveTarget();
  void RebuildCache();
  void OptimizeScene();
  bool IsLocalPlayerAirbornePhase() const;
  bool HasExternalReplacement(const Entry& entry) const;
  /// Takes the replacement objects present now.
  void CollectReplacements();
  static bool IsAlwaysVisible(std::string_view objectName);
  static bool IsAlwaysCollision(std::string_view objectName);
  /// Whether `root` (the top of a hierarchy) is the authored environment root.
  static bool IsAuthoredProductionEnvironment(const engine::Transform* root);
  /// Whether `t` or an ancestor is one of `dynamicRoots_`.
  bool IsDynamicGameplayObject(const engine::Transform* t) const;
  /// Takes the objects that carry a dynamic gameplay component now.
  void CollectDynamicRoots();
  static bool IsLegacyPrototypeObject(const engine::Transform* t);
  /// Refreshes the entry's name tests and centre where its name or pose changed.
  template <class Part>
  void Refresh(Entry& entry, const Part& part, bool isRenderer);

  std::unordered_set<const engine::Transform*> dynamicRoots_;
  std::vector<Entry> rendererEntries_;
  std::vector<Entry> colliderEntries_;
  // A rebuild's earlier entries and their components' ids (kept between rebuilds for their storage).
  std::vector<std::int64_t> keptIds_;
  std::vector<Entry> keptEntries_;
  // The imported-model replacements present during the current pass, and their names.
  std::vector<engine::GameObject*> externalObjects_;
  std::vector<std::string> externalObjectNames_;
  std::unordered_set<std::string> externalNames_;
  bool roadSurfaces_ = false;
};

}  // namespace Zor::World
