#pragma once
// BotZoneBehaviour: sends a navigation-mesh bot back into the safe zone. While the bot is outside the zone, every
// repathInterval it sets its agent's destination to the mesh point nearest a point on the line from the zone's centre
// towards the bot, min(0.25 x (radius - centerInset), 0.2 x the bot's distance) short of the centre. Only authored
// bots carry it.
#include "engine/core/Engine.h"
#include "engine/nav/NavMeshAgent.h"
#include "match/SafeZoneController.h"

namespace Zor::Bots {

class BotZoneBehaviour : public engine::Behaviour {
  ZOR_COMPONENT(BotZoneBehaviour)
  ZOR_REQUIRE(engine::NavMeshAgent)
 public:
  /// The mesh is searched this far round the wanted point, m.
  static constexpr float kMeshSearchDistance = 20.0f;
  /// Editor floors of the two authored values.
  static constexpr float kMinimumRepathInterval = 0.1f;
  static constexpr float kMinimumCenterInset = 0.0f;

  /// True while the bot is outside the zone.
  bool IsReturningToZone() const { return returningToZone; }

  void Awake() override;
  void Update() override;

  // Authored values.
  engine::Ref<BattleRoyale::SafeZoneController> safeZone;
  float repathInterval = 0.5f;  ///< s between destination updates
  float centerInset = 8.0f;     ///< m taken off the zone's radius before the step is chosen
  engine::Ref<engine::NavMeshAgent> agent;  ///< the own object's when not set

  ZOR_FIELDS(safeZone, repathInterval, centerInset, agent)

 private:
  float nextRepathTime = 0.0f;  ///< scaled s
  bool returningToZone = false;
};

}  // namespace Zor::Bots
