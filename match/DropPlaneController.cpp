/*
 * Moves the plane in a straight line between two transforms and raises events when the flight
 * starts and finishes. Position is computed from elapsed time, either by Update from the local
 * real-time clock or by ApplyAuthoritativeElapsed from a supplied time. Once a supplied time has
 * arrived, Update stops driving the plane.
 */
#include "match/DropPlaneController.h"

#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"

namespace Zor::BattleRoyale {

namespace {

// Needs two distinct points, as the direction comes from their difference; callers check the
// distance first.
engine::Quaternion AlongRoute(const engine::Vector3& start, const engine::Vector3& end) {
  return engine::Quaternion::LookRotation((end - start).normalized(), engine::Vector3::up());
}

}  // namespace

void DropPlaneController::ConfigureRoute(engine::Transform* start, engine::Transform* end, float routeSpeed,
                                         bool beginImmediately) {
  routeStart = start;
  routeEnd = end;
  speed = engine::Mathf::Max(1.0f, routeSpeed);
  BeginIfAsked(beginImmediately);
}

void DropPlaneController::ConfigureRouteDuration(engine::Transform* start, engine::Transform* end, float routeSeconds,
                                                 bool beginImmediately) {
  routeStart = start;
  routeEnd = end;
  speed = 8.0f;
  if (HasRoute()) {
    const float d = engine::Vector3::Distance(routeStart->position(), routeEnd->position());
    // Turns a duration into a speed: 1000 m in 50 s gives 20 m/s. Durations under 5 s count as 5,
    // and the speed floor of 1 means 30 m requested in 60 s takes only 30 s. Without a usable
    // distance the speed stays at 8.
    if (d > 0.01f) speed = engine::Mathf::Max(1.0f, d / engine::Mathf::Max(5.0f, routeSeconds));
  }
  BeginIfAsked(beginImmediately);
}

void DropPlaneController::BeginIfAsked(bool beginImmediately) {
  if (beginImmediately && isActiveAndEnabled() && !authoritativeClock_) BeginRoute();
}

float DropPlaneController::EstimatedRouteDuration() const {
  if (!HasRoute()) return 0.0f;
  return engine::Vector3::Distance(routeStart->position(), routeEnd->position()) / engine::Mathf::Max(1.0f, speed);
}

void DropPlaneController::BeginRoute() {
  if (!HasRoute()) return;
  transform()->SetPositionAndRotation(routeStart->position(), routeStart->rotation());
  routeProgress_ = 0.0f;
  // Real time is unaffected by time scale, so slowing or pausing the game does not delay the
  // route.
  localRouteStartedRealtime_ = engine::Time::realtimeSinceStartup();
  isFlying_ = true;
  RouteStarted.Raise();
}

void DropPlaneController::OnEnable() {
  if (startOnEnable && !authoritativeClock_) BeginRoute();
}

void DropPlaneController::Update() {
  if (authoritativeClock_ || !isFlying_ || !HasRoute()) return;
  const engine::Vector3 start = routeStart->position();
  const engine::Vector3 end = routeEnd->position();
  const float d = engine::Vector3::Distance(start, end);
  // Points this close give no usable direction, so the flight completes at once without computing
  // a rotation.
  if (d <= 0.01f) {
    transform()->SetPosition(end);
    isFlying_ = false;
    routeProgress_ = 1.0f;
    RouteFinished.Raise();
    return;
  }
  const float duration = d / engine::Mathf::Max(1.0f, speed);
  float p = 1.0f;
  if (duration > 0.001f) {
    // Deriving progress from the start time avoids accumulated frame error. On a 50 s route, 12.5
    // s elapsed gives 0.25.
    const double elapsed = engine::Time::realtimeSinceStartup() - localRouteStartedRealtime_;
    double fraction = elapsed / static_cast<double>(duration);
    fraction = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
    p = static_cast<float>(fraction);
  }
  routeProgress_ = p;
  transform()->SetPositionAndRotation(start + (end - start) * p, AlongRoute(start, end));
  if (p >= 1.0f) {
    // Cleared before the event so handlers see a finished flight and the next Update does not
    // raise it again.
    isFlying_ = false;
    RouteFinished.Raise();
  }
}

void DropPlaneController::ApplyAuthoritativeElapsed(float elapsedSeconds) {
  // Set even without a route, so a route configured later does not start on the local clock.
  authoritativeClock_ = true;
  if (!HasRoute()) return;
  const engine::Vector3 start = routeStart->position();
  const engine::Vector3 end = routeEnd->position();
  const float duration = engine::Vector3::Distance(start, end) / engine::Mathf::Max(1.0f, speed);
  const float p =
      duration <= 0.001f ? 1.0f : engine::Mathf::Clamp01(engine::Mathf::Max(0.0f, elapsedSeconds) / duration);
  // Comparing the state before and after raises events only on a change. On a 50 s route, a sample
  // of 60 s clamps to 1 and finishes a running flight, while repeating it raises nothing.
  const bool wasFlying = isFlying_;
  routeProgress_ = p;
  isFlying_ = p < 1.0f;
  transform()->SetPosition(start + (end - start) * p);
  if ((end - start).sqrMagnitude() > 0.001f) transform()->SetRotation(AlongRoute(start, end));
  if (wasFlying && !isFlying_) RouteFinished.Raise();
  if (!wasFlying && isFlying_) RouteStarted.Raise();
}

}  // namespace Zor::BattleRoyale
