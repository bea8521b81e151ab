/*
 * Turns the safe zone's world circles into positions and sizes on the map, once on enable and
 * again on each ZoneChanged.
 */
#include "hud/MinimapZonePresenter.h"

#include <algorithm>

namespace Zor::Hud {

void MinimapZonePresenter::DrawCircle(engine::RectTransform* circle, float side, float worldHalfExtent,
                                      const engine::Vector3& centre, float radius) {
  if (!circle) return;
  // The map's side spans twice the half extent. With side 300 and half extent 1200, a centre at x
  // 600 lands 75 right of the middle and a radius of 600 is 150 across.
  circle->SetAnchoredPosition(
      {side * (centre.x / worldHalfExtent * 0.5f), side * (centre.z / worldHalfExtent * 0.5f)});
  const float diameter = std::max(2.0f, side * radius / worldHalfExtent);
  circle->SetSizeDelta({diameter, diameter});
}

void MinimapZonePresenter::Awake() {
  if (!zone) zone = engine::FindObjectOfType<BattleRoyale::SafeZoneController>();
}

void MinimapZonePresenter::OnEnable() {
  if (BattleRoyale::SafeZoneController* safeZone = zone.get()) {
    // Removed before it is added, so the handler is never there twice.
    safeZone->ZoneChanged.Remove(this, &MinimapZonePresenter::Refresh);
    safeZone->ZoneChanged.Add(this, &MinimapZonePresenter::Refresh);
    subscribedZone_ = safeZone;
  }
  Refresh();
}

void MinimapZonePresenter::OnDisable() {
  if (BattleRoyale::SafeZoneController* safeZone = subscribedZone_.get())
    safeZone->ZoneChanged.Remove(this, &MinimapZonePresenter::Refresh);
  subscribedZone_ = nullptr;
}

// The negated comparison also turns away a NaN extent. The shorter side of the map sets the scale
// for both axes, which keeps the circles round.
void MinimapZonePresenter::Refresh() {
  BattleRoyale::SafeZoneController* safeZone = zone.get();
  engine::RectTransform* map = mapRect.get();
  // A map extent of 0 or less would put every circle at infinity.
  if (!safeZone || !map || !(worldHalfExtent > 0.0f)) return;
  const engine::Rect area = map->rect();
  const float side = std::min(area.width, area.height);
  DrawCircle(currentCircle.get(), side, worldHalfExtent, safeZone->Center(), safeZone->CurrentRadius());
  DrawCircle(nextCircle.get(), side, worldHalfExtent, safeZone->TargetCenter(), safeZone->TargetRadius());
}

}  // namespace Zor::Hud
