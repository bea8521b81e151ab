/*
 * Keeps a simulated position on the navigation mesh and moves it along a path's corners, one time
 * step per Advance. SetDestination and Advance both start with EnsureOnMesh, which confirms or
 * renews the polygon reference that path finding and surface movement start from. FollowPath then
 * fills the corner list, and Advance consumes it through cornerIndex_. While updatePosition_ is
 * on, the transform receives each new position, and lastWritten_ lets the next call tell the
 * agent's own writes from a move made elsewhere.
 */
#include "engine/nav/NavMeshAgent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/nav/NavMeshPath.h"
#include "engine/nav/NavMeshService.h"

namespace engine {

namespace {
// Negative, infinite and NaN values all become 0, not the field's default; NaN fails the first
// comparison.
float NonNegative(float v) { return v >= 0.0f && std::isfinite(v) ? v : 0.0f; }
}  // namespace

void NavMeshAgent::SetSpeed(float v) { speed_ = NonNegative(v); }
void NavMeshAgent::SetAngularSpeed(float v) { angularSpeed_ = NonNegative(v); }
void NavMeshAgent::SetAcceleration(float v) { acceleration_ = NonNegative(v); }
void NavMeshAgent::SetStoppingDistance(float v) { stoppingDistance_ = NonNegative(v); }
void NavMeshAgent::SetRadius(float v) { radius_ = NonNegative(v); }
void NavMeshAgent::SetHeight(float v) { height_ = NonNegative(v); }

void NavMeshAgent::SetUpdatePosition(bool v) {
  updatePosition_ = v;
  // Also refreshes lastWritten_, which goes stale while writing is off; EnsureOnMesh could
  // otherwise mistake the difference for a move from outside.
  if (v && placed_) WritePosition(nextPosition_);
}

void NavMeshAgent::SetVelocity(const Vector3& v) {
  velocity_ = v;
  // Speed takes the whole vector but heading only its horizontal part: (3, 4, 0) gives speed 5 and
  // heading (1, 0, 0). A vertical or zero velocity keeps the old heading.
  currentSpeed_ = v.magnitude();
  const Vector3 flat(v.x, 0.0f, v.z);
  if (flat.sqrMagnitude() > 1e-8f) heading_ = flat.normalized();
}

void NavMeshAgent::OnEnable() {
  // Makes the next EnsureOnMesh search from the transform, which may have moved while the agent
  // was disabled.
  placed_ = false;
  NavMeshService::Get().AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
  if (auto* nav = NavMeshService::Find()) nav->RemoveAgent(*this);
  velocity_ = Vector3::zero();
  currentSpeed_ = 0.0f;
}

void NavMeshAgent::WritePosition(const Vector3& p) {
  transform()->SetPosition(p);
  // Read back instead of copying p, so that rounding inside the transform does not look like a
  // move from outside.
  lastWritten_ = transform()->position();
}

bool NavMeshAgent::EnsureOnMesh(NavMeshService& nav, bool warn) {
  if (!nav.hasMesh()) {
    placed_ = false;
    if (warn && !warnedNoMesh_) {
      Log::Warning(
          fmt::format("NavMeshAgent '{}': there is no navigation mesh; the agent stays put.", gameObject()->name()),
          this);
      warnedNoMesh_ = true;
    }
    return false;
  }
  warnedNoMesh_ = false;
  const Vector3 at = transform()->position();
  // The threshold is squared: 1e-8 stands for a move of 0.1 mm.
  const bool movedFromOutside = updatePosition_ && placed_ && (at - lastWritten_).sqrMagnitude() > 1e-8f;
  const bool sameMesh = generation_ == nav.generation();
  if (placed_ && sameMesh && !movedFromOutside && nav.IsValid(poly_)) return true;

  // With updatePosition_ off the transform may lie far behind, so a placed agent is searched for
  // around its simulated position.
  const Vector3 from = (updatePosition_ || !placed_) ? at : nextPosition_;
  const float across = std::max(1.0f, 2.0f * radius_);
  const Vector3 extents(across, std::max(2.0f, height_), across);
  Vector3 nearest;
  NavMeshService::PolyRef poly = 0;
  if (!nav.FindNearest(from, extents, areaMask_, nearest, poly)) {
    placed_ = false;
    if (warn && !warnedOffMesh_) {
      Log::Warning(
          fmt::format("NavMeshAgent '{}' is not on the navigation mesh; the agent stays put.", gameObject()->name()),
          this);
      warnedOffMesh_ = true;
    }
    return false;
  }
  warnedOffMesh_ = false;
  placed_ = true;
  poly_ = poly;
  generation_ = nav.generation();
  nextPosition_ = nearest;
  if (updatePosition_) WritePosition(nearest);
  // The old corners belong to another mesh or starting point, so the path is recomputed to the
  // same destination. If that fails the path is dropped, but the agent is still placed and the
  // result stays true.
  if (hasPath_ && (!sameMesh || movedFromOutside)) FollowPath(nav, destination_);
  return true;
}

bool NavMeshAgent::FollowPath(NavMeshService& nav, const Vector3& target) {
  NavMeshPath path;
  if (!nav.PathFrom(poly_, nextPosition_, target, areaMask_, path)) {
    hasPath_ = false;
    corners_.clear();
    cornerIndex_ = 0;
    return false;
  }
  corners_ = path.corners();
  // Corner 0 is where the path starts, so following begins at corner 1. A path of one corner
  // succeeds but leaves hasPath_ false, because there is nowhere to go.
  cornerIndex_ = std::min<std::size_t>(1, corners_.size());
  // Takes the path's real end, which differs from the target when that cannot be reached.
  destination_ = corners_.back();
  hasPath_ = cornerIndex_ < corners_.size();
  return true;
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  if (IsDestroyed() || !isActiveAndEnabled() || !Application::Current()) {
    Log::Warning(fmt::format("NavMeshAgent '{}': SetDestination needs an active and enabled agent.",
                             gameObject() ? gameObject()->name() : ""),
                 this);
    return false;
  }
  NavMeshService& nav = NavMeshService::Get();
  if (!EnsureOnMesh(nav, true)) return false;
  if (!FollowPath(nav, target)) {
    Log::Warning(
        fmt::format("NavMeshAgent '{}': no path to ({}, {}, {}).", gameObject()->name(), target.x, target.y, target.z),
        this);
    return false;
  }
  return true;
}

float NavMeshAgent::remainingDistance() const {
  if (!hasPath_) return 0.0f;
  float d = 0.0f;
  Vector3 p = nextPosition_;
  // From (0, 0, 0) with corners (3, 0, 0) and (3, 0, 4) left, this adds 3 and 4 to give 7.
  for (std::size_t i = cornerIndex_; i < corners_.size(); ++i) {
    d += Vector3::Distance(p, corners_[i]);
    p = corners_[i];
  }
  return d;
}

bool NavMeshAgent::Warp(const Vector3& position) {
  NavMeshService* nav = Application::Current() ? &NavMeshService::Get() : nullptr;
  Vector3 nearest;
  NavMeshService::PolyRef poly = 0;
  const float across = std::max(1.0f, 2.0f * radius_);
  // On failure nothing has been changed yet: the agent keeps its place and its path.
  if (!nav || !nav->FindNearest(position, Vector3(across, std::max(2.0f, height_), across), areaMask_, nearest, poly)) {
    Log::Warning(fmt::format("NavMeshAgent '{}': Warp found no navigation mesh near ({}, {}, {}).",
                             gameObject()->name(), position.x, position.y, position.z),
                 this);
    return false;
  }
  placed_ = true;
  poly_ = poly;
  generation_ = nav->generation();
  nextPosition_ = nearest;
  WritePosition(nearest);
  hasPath_ = false;
  corners_.clear();
  cornerIndex_ = 0;
  currentSpeed_ = 0.0f;
  velocity_ = Vector3::zero();
  return true;
}

bool NavMeshAgent::isOnNavMesh() const {
  const NavMeshService* nav = NavMeshService::Find();
  // A polygon reference has meaning only on the mesh generation it came from, so the generation is
  // compared before the reference is checked.
  return nav && placed_ && generation_ == nav->generation() && nav->IsValid(poly_);
}

void NavMeshAgent::Advance(NavMeshService& nav, float dt) {
  // Written as a negation so that NaN is rejected too; dt is a divisor further down.
  if (!(dt > 0.0f)) return;
  if (!EnsureOnMesh(nav, true)) {
    velocity_ = Vector3::zero();
    currentSpeed_ = 0.0f;
    return;
  }
  const Vector3 pos = nextPosition_;
  const bool following = hasPath_ && !isStopped_;
  float remaining = 0.0f;
  float targetSpeed = 0.0f;
  if (following) {
    remaining = remainingDistance();
    const float toStop = remaining - stoppingDistance_;
    // Brake so as to come to rest at the stopping distance.
    if (toStop > 0.0f) targetSpeed = std::min(speed_, std::sqrt(2.0f * acceleration_ * toStop));
  }
  currentSpeed_ = Mathf::MoveTowards(currentSpeed_, targetSpeed, acceleration_ * dt);
  float budget = currentSpeed_ * dt;
  if (budget <= 0.0f) {
    velocity_ = Vector3::zero();
    return;
  }
  Vector3 goal = pos;
  if (hasPath_) {
    // Braking in discrete steps could overshoot, so the step is also cut at the stopping distance.
    // A stopped agent skips this and coasts along its corners while it slows.
    if (following) budget = std::min(budget, std::max(0.0f, remaining - stoppingDistance_));
    std::size_t ci = cornerIndex_;
    // One step may pass several corners: with 1 m to spend and a corner 0.4 m away, 0.6 m goes to
    // the next segment. Corners at zero distance take the first branch, so d is never 0 in the
    // division.
    while (budget > 1e-6f && ci < corners_.size()) {
      const Vector3 seg = corners_[ci] - goal;
      const float d = seg.magnitude();
      if (d <= budget) {
        goal = corners_[ci];
        budget -= d;
        ++ci;
      } else {
        goal += seg * (budget / d);
        budget = 0.0f;
      }
    }
    cornerIndex_ = ci;
  } else {
    goal = pos + heading_ * budget;
  }
  Vector3 result;
  NavMeshService::PolyRef end = 0;
  if (!nav.MoveAlongSurface(poly_, pos, goal, areaMask_, result, end)) {
    velocity_ = Vector3::zero();
    return;
  }
  poly_ = end;
  // Measured from the position actually reached, so an agent held back by the mesh edge reports
  // less than currentSpeed_.
  velocity_ = (result - pos) / dt;
  const Vector3 flat(velocity_.x, 0.0f, velocity_.z);
  if (flat.sqrMagnitude() > 1e-8f) heading_ = flat.normalized();
  nextPosition_ = result;
  if (updatePosition_) WritePosition(result);
  if (updateRotation_ && flat.sqrMagnitude() > 1e-8f) {
    transform()->SetRotation(
        Quaternion::RotateTowards(transform()->rotation(), Quaternion::LookRotation(flat), angularSpeed_ * dt));
  }
  // While following with a stopping distance, the cap above keeps the last corner ahead, so the
  // path stays set and remainingDistance settles near that distance.
  if (hasPath_ && cornerIndex_ >= corners_.size()) {
    hasPath_ = false;  // arrived
    currentSpeed_ = 0.0f;
  }
}

}  // namespace engine
