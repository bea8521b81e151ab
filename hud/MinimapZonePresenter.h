#pragma once
// MinimapZonePresenter: draws the safe zone's current and next circles on an authored map rectangle. World x runs to
// the right and world z upwards, the world origin at the circles' anchor (the map's centre), `worldHalfExtent` metres
// from the origin to the map's edge; a circle is at least 2 units across. Redraws when enabled and on every
// zone-changed event; the zone is authored or the scene's first one. Only an authored minimap carries it; no code
// calls it. Main thread only.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/ui/RectTransform.h"
#include "match/SafeZoneController.h"

namespace Zor::Hud {

class MinimapZonePresenter : public engine::Behaviour {
  ZOR_COMPONENT(MinimapZonePresenter)
 public:
  /// Places and sizes one circle for a world centre and radius on a map `side` units across.
  static void DrawCircle(engine::RectTransform* circle, float side, float worldHalfExtent,
                         const engine::Vector3& centre, float radius);

  /// Redraws both circles; nothing without a zone or a map rectangle.
  void Refresh();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Authored values.
  engine::Ref<BattleRoyale::SafeZoneController> zone;
  engine::Ref<engine::RectTransform> mapRect;
  engine::Ref<engine::RectTransform> currentCircle;
  engine::Ref<engine::RectTransform> nextCircle;
  float worldHalfExtent = 1200.0f;  ///< metres

  ZOR_FIELDS(zone, mapRect, currentCircle, nextCircle, worldHalfExtent)

 private:
  engine::Ref<BattleRoyale::SafeZoneController> subscribedZone_;
};

}  // namespace Zor::Hud
