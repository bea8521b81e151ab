/*
 * Picks the circle's centre once on waking, then each frame advances its clock, derives the on or
 * off state from it and damages the local player if due. The centre is picked before the first
 * visual refresh, which places the disc there.
 */
#include "match/HotZoneController.h"

#include <algorithm>

#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"

namespace Zor::BattleRoyale {

void HotZoneController::Awake() {
  if (!localPlayer && localVitals) localPlayer = localVitals->transform();
  PickCenter();
  RefreshVisual();
}

void HotZoneController::PickCenter() {
  SeededRandom random(MatchSeeding::StableHash(MatchSeeding::MatchKey() + ":hot-zone", MatchSeeding::kHotZoneStart));
  // With the defaults h = 1200 - 145 - 80 = 975, so a draw of 0.75 gives 1950 x 0.75 - 975 =
  // 487.5. A world too small for the margin gives h = 0 and the centre at the origin.
  const float h = std::max(0.0f, (worldHalfExtent - radius) - kEdgeMargin);
  const float u = std::clamp(static_cast<float>(random.NextUnit()), 0.0f, 1.0f);
  const float v = std::clamp(static_cast<float>(random.NextUnit()), 0.0f, 1.0f);
  center = engine::Vector3((h + h) * u - h, 0.0f, (h + h) * v - h);
}

void HotZoneController::SetActive(bool value) {
  if (value == isActive) return;
  isActive = value;
  RefreshVisual();
  ActiveChanged.Raise(isActive);
}

void HotZoneController::RefreshVisual() {
  engine::Transform* visual = zoneVisual.get();
  if (!visual) return;
  visual->gameObject()->SetActive(isActive);
  visual->SetPosition(center);
  const engine::Vector3 scale = visual->localScale();
  visual->SetLocalScale(engine::Vector3(2.0f * radius, scale.y, 2.0f * radius));
}

void HotZoneController::Update() {
  if (!enabledForMatch) return;
  elapsed += engine::Time::deltaTime();
  if (elapsed >= startDelay) {
    SetActive(elapsed < startDelay + duration);
  } else {
    SetActive(false);
  }

  if (!isActive) return;
  Player::PlayerVitals* vitals = localVitals.get();
  engine::Transform* player = localPlayer.get();
  if (!vitals || !player || !vitals->IsAlive()) return;
  const float now = engine::Time::time();
  if (now < nextTick) return;
  // The next check counts from this frame, so a late frame delays later checks and missed ones are
  // not made up.
  nextTick = now + std::max(kMinimumTick, tickSeconds);
  const engine::Vector3 p = player->position();
  const float dx = p.x - center.x;
  const float dz = p.z - center.z;
  if (dx * dx + dz * dz <= radius * radius) vitals->ApplyDamage(tickSeconds * damagePerSecond);
}

}  // namespace Zor::BattleRoyale
