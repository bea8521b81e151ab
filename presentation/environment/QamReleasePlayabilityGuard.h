#pragma once
// Zor::Presentation::QamReleasePlayabilityGuard: in the match scene, every frame, hides the renderers beneath the
// legacy world roots (and the safety ground), keeps the local player within 235 m of the world origin (pulled back to
// 220 m) and close above the production terrain, returning it to its last safe position after a fall through, and
// after the late update repairs extreme camera drift. Aboard the plane or under an open canopy the player is left
// alone. One persistent instance, "QAM_ReleasePlayabilityGuard", updated after other components.
//
// The hiding acts as a walk of every renderer below the roots each frame would: the roots found are looked up again
// only after an object was created, renamed, destroyed or (de)activated, and below a root already walked only the
// objects the engine names for renderer state changes since are walked again.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ObjectListing.h"
#include "engine/math/Vector3.h"
#include "match/MatchParticipant.h"

namespace Zor::Presentation {

class QamReleasePlayabilityGuard : public engine::Behaviour {
  ZOR_COMPONENT(QamReleasePlayabilityGuard)
  ZOR_EXECUTION_ORDER(10000)
 public:
  /// The legacy world's sixteen roots and the safety ground.
  static const std::array<std::string_view, 17>& LegacyWorldRoots();

  /// Start-up hook: creates the instance unless one exists.
  static void Bootstrap();

  /// The height of the terrain below (x, z), when `terrain` is set and a ray meets it.
  std::optional<float> GroundHeight(float x, float z) const;

  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  engine::Ref<BattleRoyale::MatchParticipant> localPlayer;
  engine::Ref<engine::GameObject> terrain;
  float nextResolve = 0.0f;
  engine::Vector3 lastSafePosition;
  bool hasSafePosition = false;

  ZOR_FIELDS(nextResolve, lastSafePosition, hasSafePosition)

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  /// Switches off every renderer below the legacy roots (inactive ones included).
  void HideLegacyRenderers();
  /// Whether `object` is one of the roots found or lies below one.
  bool BelowARoot(const engine::GameObject& object) const;
  void RefreshReferences();
  void KeepPlayable(engine::Transform& body);
  /// Whether the local player rides the plane or hangs under an open canopy.
  bool IsFlying() const;

  std::array<engine::Ref<engine::GameObject>, 17> roots_{};  // what each name found at the last lookup
  std::uint64_t activitySeen_ = 0;                           // the object versions at the last lookup
  std::uint64_t listingSeen_ = 0;
  std::uint64_t renamesSeen_ = 0;
  bool rootsKnown_ = false;
  std::uint64_t stateSeen_ = 0;  // ComponentStateVersion before the last hiding
  bool hidden_ = false;          // every renderer below roots_ was off after the last hiding
  std::vector<engine::ComponentStateChange> changes_;
};

}  // namespace Zor::Presentation
