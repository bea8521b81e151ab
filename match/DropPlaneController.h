#pragma once
// DropPlaneController: the transport plane. It flies one straight route from routeStart to routeEnd at a fixed speed,
// on the real-time clock from the moment its route begins; once the world clock hands it the relay's elapsed match
// time it is a pure function of that time instead, for good. The route ends' current world positions are read at
// every use.
#include "engine/core/Engine.h"

namespace Zor::BattleRoyale {

class DropPlaneController : public engine::Behaviour {
  ZOR_COMPONENT(DropPlaneController)
 public:
  /// Sets both ends and speed = max(1, routeSpeed); begins when asked, active and enabled and not on the relay's clock.
  void ConfigureRoute(engine::Transform* start, engine::Transform* end, float routeSpeed, bool beginImmediately);
  /// Sets both ends and a speed that flies the route in max(5, routeSeconds) (8 when an end is missing or the ends
  /// lie within 0.01 m); begins as ConfigureRoute.
  void ConfigureRouteDuration(engine::Transform* start, engine::Transform* end, float routeSeconds,
                              bool beginImmediately);
  /// 0 unless both ends exist; else the route length / max(1, speed).
  float EstimatedRouteDuration() const;
  /// Nothing unless both ends exist; puts the plane at the start, progress 0, notes the real time, flying, and raises
  /// RouteStarted. Does not check the relay's clock.
  void BeginRoute();
  /// Switches to the relay's clock for good and places the plane for `elapsedSeconds` (negative counts as 0).
  void ApplyAuthoritativeElapsed(float elapsedSeconds);

  bool IsFlying() const { return isFlying_; }
  /// 0 at the start, 1 at the end.
  float RouteProgress() const { return routeProgress_; }
  bool UsesAuthoritativeClock() const { return authoritativeClock_; }

  engine::Event<> RouteStarted;
  /// Once per flight, when the plane reaches the end.
  engine::Event<> RouteFinished;

  void OnEnable() override;
  void Update() override;

  // Authored values.
  engine::Ref<engine::Transform> routeStart;
  engine::Ref<engine::Transform> routeEnd;
  float speed = 8.0f;  ///< metres per second; authored at least 1
  bool startOnEnable = true;

  ZOR_FIELDS(routeStart, routeEnd, speed, startOnEnable)

 private:
  bool HasRoute() const { return routeStart.valid() && routeEnd.valid(); }
  void BeginIfAsked(bool beginImmediately);

  bool isFlying_ = false;
  float routeProgress_ = 0.0f;
  bool authoritativeClock_ = false;
  double localRouteStartedRealtime_ = 0.0;
};

}  // namespace Zor::BattleRoyale
