/*
 * Update tests every frame whether the bot is inside the safe zone, and while it is outside gives
 * its navigation agent a destination near the zone's centre, at most once per repath interval.
 */
#include "bots/BotZoneBehaviour.h"

#include <algorithm>

#include "engine/nav/NavMesh.h"
#include "match/SafeZoneController.h"

namespace Zor::Bots {

void BotZoneBehaviour::Awake() {
  if (!agent) agent = GetComponent<engine::NavMeshAgent>();
}

void BotZoneBehaviour::Update() {
  BattleRoyale::SafeZoneController* zone = safeZone.get();
  engine::NavMeshAgent* legs = agent.get();
  // When this returns early, returningToZone keeps its last value.
  if (!zone || !legs || !legs->isActiveAndEnabled()) return;
  const engine::Vector3 here = transform()->position();
  const bool inside = zone->IsInside(here);
  returningToZone = !inside;
  if (inside) return;
  const float now = engine::Time::time();
  if (now < nextRepathTime) return;
  // The editor keeps both values at their floors.
  nextRepathTime = now + std::max(kMinimumRepathInterval, repathInterval);

  const engine::Vector3 c = zone->Center();
  const engine::Vector3 v(c.x - here.x, 0.0f, c.z - here.z);
  engine::Vector3 p = c;
  if (v.sqrMagnitude() > 0.01f) {
    // With radius 100, inset 8 and the bot 200 m away, r is 92 and the step is min(23, 40) = 23 m.
    // Within 0.1 m of the centre there is no usable direction, so the centre itself is taken.
    const float r = std::max(0.0f, zone->CurrentRadius() - std::max(kMinimumCenterInset, centerInset));
    const float step = std::min(0.25f * r, 0.2f * v.magnitude());
    p = c - v.normalized() * step;
  }
  engine::NavMeshHit hit;
  if (engine::NavMesh::SamplePosition(p, hit, kMeshSearchDistance, engine::NavMesh::AllAreas)) {
    legs->SetDestination(hit.position);
  }
}

}  // namespace Zor::Bots
