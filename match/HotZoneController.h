#pragma once
// HotZoneController: a timed hazard circle of the match. Its centre comes from the match key, so every client places
// it alike; on its own clock (which starts with the component, not the relay's) it is active from startDelay up to
// startDelay + duration, and while active it damages the local player standing inside it horizontally (the edge
// counts as inside) by tickSeconds x damagePerSecond at most every max(0.1, tickSeconds) s of game time. Only an
// authored match scene carries it; no code creates it.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {

class HotZoneController : public engine::Behaviour {
  ZOR_COMPONENT(HotZoneController)
 public:
  /// Room kept between the circle and the world's edge, m.
  static constexpr float kEdgeMargin = 80.0f;
  /// Shortest time between two damage checks, s.
  static constexpr float kMinimumTick = 0.1f;

  const engine::Vector3& Center() const { return center; }
  float Radius() const { return radius; }
  bool IsActive() const { return isActive; }
  /// Seconds of game time since the component started.
  float Elapsed() const { return elapsed; }

  /// Raised with the new state whenever the zone switches on or off.
  engine::Event<bool> ActiveChanged;

  void Awake() override;
  void Update() override;

  // Authored values.
  bool enabledForMatch = true;
  engine::Ref<engine::Transform> zoneVisual;  ///< a disc shown while active, at the centre, scaled to the diameter
  float worldHalfExtent = 1200.0f;            ///< half the side of the square world round the origin, m
  float radius = 145.0f;                      ///< m
  float startDelay = 150.0f;                  ///< s
  float duration = 55.0f;                     ///< s
  float damagePerSecond = 2.5f;
  engine::Ref<Player::PlayerVitals> localVitals;
  engine::Ref<engine::Transform> localPlayer;  ///< the vitals' object when not set
  float tickSeconds = 0.75f;

  ZOR_FIELDS(enabledForMatch, zoneVisual, worldHalfExtent, radius, startDelay, duration, damagePerSecond, localVitals,
             localPlayer, tickSeconds)

 private:
  void PickCenter();
  void SetActive(bool value);
  void RefreshVisual();

  engine::Vector3 center = engine::Vector3::zero();
  bool isActive = false;
  float elapsed = 0.0f;   ///< game s since the component started
  float nextTick = 0.0f;  ///< game time of the next damage check
};

}  // namespace Zor::BattleRoyale
