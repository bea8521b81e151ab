#pragma once
// Zor::BattleRoyale::QamMatchPlayableSafety: in the match scene, every 0.1 s of real time, rescues the local player
// from water, falls and positions beyond its play radius (grounded: 60 m, pulled back to about 38 m onto the safe
// spawn resolver's ground; airborne above 14 m: clamped to 50 m, except aboard the drop plane), hides oversized stray
// world geometry, and after every frame's late update repairs a camera that drifted from the player. The player's
// own colliders never count as ground or as a camera obstacle. One persistent instance, "QAM_MatchPlayableSafety".
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "match/MatchParticipant.h"

namespace engine {
class Renderer;
}

namespace Zor::BattleRoyale {

class QamMatchPlayableSafety : public engine::Behaviour {
  ZOR_COMPONENT(QamMatchPlayableSafety)
 public:
  static constexpr float AirborneClampRadius = 50.0f;
  static constexpr float GroundRescueRadius = 60.0f;
  static constexpr float HardFallY = -3.0f;
  static constexpr float AirborneThresholdY = 14.0f;
  static constexpr float WaterCheckMaxY = 7.0f;

  /// Start-up hook: creates the instance unless one exists and starts the loop in the current scene.
  static void Bootstrap();

  /// Moves every active local participant out of trouble (the rescue rules above).
  static void RescueLocalPlayers();
  /// Switches off sky shells and renderers wider than 330 m or taller than 95 m (production pieces and the safe-zone
  /// rings exempt).
  static void HideStrayWorldChunks();
  /// Whether HideStrayWorldChunks switches `renderer` off when it is on: the rule above, read afresh. The pass keeps
  /// the renderers outside production pieces between calls and looks again at their names only after a rename or
  /// re-parenting of an object it has seen, so it acts as a scan of every renderer with this rule would.
  static bool IsStrayChunk(const engine::Renderer& renderer);
  /// Whether water lies directly below `point` before solid ground (`ignore`'s hierarchy skipped).
  static bool IsWaterBelow(const engine::Vector3& point, const engine::Transform* ignore);
  /// Puts a main camera far from the local player's head back behind it (pulled in by obstacles).
  static void RepairCamera();

  void LateUpdate() override;
  void OnDestroy() override;

  ZOR_FIELDS()

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine Loop();
};

}  // namespace Zor::BattleRoyale
