#pragma once
// NetworkPoseInterpolator: a ring buffer of 16 received poses (position, rotation, velocity, the sender's time stamp
// and the local arrival time) sampled at a render time the caller chooses: interpolated between the two poses around
// it on arrival times, extrapolated along the newest velocity for a short while past the newest, reset on a teleport.
// The remote player proxy's buffering, packaged as a plain object owned by its user (one per remote vehicle).
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "networking/PoseRing.h"

namespace Zor::Networking {

class NetworkPoseInterpolator {
 public:
  static constexpr int Capacity = 16;

  /// One buffered pose.
  struct Sample {
    engine::Vector3 Position;
    engine::Quaternion Rotation;
    engine::Vector3 Velocity;
    double PacketTimestamp = 0.0;  ///< the sender's time stamp
    double ArrivalTime = 0.0;      ///< the caller's receive clock
  };

  /// Buffers a pose. One older than the newest buffered (both stamps positive, by more than 1 microsecond) is dropped.
  /// A position at least `teleportDistance` from the newest empties the buffer, keeps the pose with zero velocity and
  /// returns true. Otherwise a near-zero velocity is estimated from the newest pose (arrivals more than 5 ms apart),
  /// capped at `maxSpeed` and kept as LastVelocity; returns false.
  bool Push(const engine::Vector3& position, const engine::Quaternion& rotation, const engine::Vector3& velocity,
            double packetTimestamp, double arrivalTime, float teleportDistance, float maxSpeed);
  /// The pose at `renderTime` (arrival clock); false (zero position, identity rotation) when empty. Extrapolation
  /// lasts at most `maxExtrapolation`, raised to 0.01 s; `extrapolated` tells whether more than 1 ms of it was used.
  bool TrySample(double renderTime, float maxExtrapolation, engine::Vector3& position, engine::Quaternion& rotation,
                 bool& extrapolated) const;
  /// Empties the buffer and zeroes LastVelocity.
  void Reset();

  int Count() const { return ring_.Count(); }
  /// The velocity stored with the newest accepted pose.
  const engine::Vector3& LastVelocity() const { return lastVelocity_; }
  void SetLastVelocity(const engine::Vector3& value) { lastVelocity_ = value; }
  /// Arrival times of the oldest and the newest buffered pose; 0 when empty.
  double OldestArrival() const { return ring_.Empty() ? 0.0 : ring_.Oldest().ArrivalTime; }
  double LatestArrival() const { return ring_.Empty() ? 0.0 : ring_.Newest().ArrivalTime; }

 private:
  PoseRing<Sample, Capacity> ring_;
  engine::Vector3 lastVelocity_;
};

}  // namespace Zor::Networking
