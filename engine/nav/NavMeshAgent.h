#pragma once
// engine::NavMeshAgent: moves its object over the navigation mesh towards a destination. Paths are computed at once
// by SetDestination (so pathPending is always false after it returns); each frame, in the presentation step, the
// agent accelerates towards `speed` along the path's corners, brakes so as to stop at `stoppingDistance` from the
// end, keeps to the mesh's surface, and turns towards its motion at `angularSpeed`. When it reaches the end of the
// path the path is done (hasPath false, remainingDistance 0).
//
// The agent's position is its feet, on the mesh; when enabled near the mesh it is snapped onto it. Moving the
// transform from outside while `updatePosition` is on places the agent where it was put. Without a mesh, or off the
// mesh, the agent stays put and logs a warning (once until the situation changes).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

class NavMeshService;

class NavMeshAgent : public Behaviour {
  ZOR_COMPONENT(NavMeshAgent)

 public:
  /// Top speed in m/s (3.5 by default; at least 0).
  float speed() const { return speed_; }
  void SetSpeed(float v);
  /// Turning speed in degrees per second (120 by default; at least 0).
  float angularSpeed() const { return angularSpeed_; }
  void SetAngularSpeed(float v);
  /// Acceleration and braking in m/s^2 (8 by default; at least 0).
  float acceleration() const { return acceleration_; }
  void SetAcceleration(float v);
  /// The agent stops this far from the end of its path (0 by default; at least 0).
  float stoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float v);
  /// Size of the agent (0.5 and 2 by default); used to find the mesh near it.
  float radius() const { return radius_; }
  void SetRadius(float v);
  float height() const { return height_; }
  void SetHeight(float v);
  /// The mesh areas the agent may walk (every area by default).
  int areaMask() const { return areaMask_; }
  void SetAreaMask(int mask) { areaMask_ = mask; }
  /// Whether the agent writes its position / rotation to the transform (both on by default).
  bool updatePosition() const { return updatePosition_; }
  void SetUpdatePosition(bool v);
  bool updateRotation() const { return updateRotation_; }
  void SetUpdateRotation(bool v) { updateRotation_ = v; }

  /// Computes a path to `target` (the reachable point nearest to it when it cannot be reached) and follows it.
  /// False, with a warning, when the agent is disabled, there is no mesh or the agent is off it, or no path exists.
  bool SetDestination(const Vector3& target);
  /// The end of the current path (the last destination set).
  Vector3 destination() const { return destination_; }
  /// A stopped agent brakes to a halt and keeps its path; clearing the flag resumes it.
  bool isStopped() const { return isStopped_; }
  void SetIsStopped(bool v) { isStopped_ = v; }
  bool hasPath() const { return hasPath_; }
  /// Always false: SetDestination computes its path before returning.
  bool pathPending() const { return false; }
  /// Distance along the path to its end (0 without a path).
  float remainingDistance() const;
  /// Velocity of the last frame's movement, in m/s.
  Vector3 velocity() const { return velocity_; }
  /// Replaces the current velocity (its length becomes the current speed).
  void SetVelocity(const Vector3& v);
  /// The agent's simulated position (the transform's when updatePosition is on).
  Vector3 nextPosition() const { return nextPosition_; }
  /// Puts the agent at the point of the mesh nearest `position` (the transform goes along), dropping its path.
  bool Warp(const Vector3& position);
  /// Whether the agent is on the current mesh.
  bool isOnNavMesh() const;

  ZOR_FIELDS(speed_, angularSpeed_, acceleration_, stoppingDistance_, radius_, height_, areaMask_, updatePosition_,
             updateRotation_)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavMeshService;
  void Advance(NavMeshService& nav, float dt);
  bool EnsureOnMesh(NavMeshService& nav, bool warn);
  bool FollowPath(NavMeshService& nav, const Vector3& target);
  void WritePosition(const Vector3& p);

  float speed_ = 3.5f;
  float angularSpeed_ = 120.0f;
  float acceleration_ = 8.0f;
  float stoppingDistance_ = 0.0f;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int areaMask_ = -1;
  bool updatePosition_ = true;
  bool updateRotation_ = true;

  bool registered_ = false;
  bool placed_ = false;
  std::uint64_t generation_ = 0;
  std::uint64_t poly_ = 0;
  Vector3 nextPosition_ = Vector3::zero();
  Vector3 lastWritten_ = Vector3::zero();
  Vector3 destination_ = Vector3::zero();
  std::vector<Vector3> corners_;
  std::size_t cornerIndex_ = 0;
  bool hasPath_ = false;
  bool isStopped_ = false;
  float currentSpeed_ = 0.0f;
  Vector3 heading_ = Vector3::zero();
  Vector3 velocity_ = Vector3::zero();
  bool warnedNoMesh_ = false;
  bool warnedOffMesh_ = false;
};

}  // namespace engine
