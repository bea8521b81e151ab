#pragma once
// Zor::Networking::NetworkPoseInterpolator: a small ring buffer of received poses (position, rotation, velocity, the
// sender's time stamp and the local arrival time) sampled at a render time: interpolated between the two buffered
// poses around it on arrival times, extrapolated along the newest velocity for a short while past the newest, reset
// on a teleport. A plain object owned by its user (the vehicle replication keeps one per vehicle).
#include <array>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

class NetworkPoseInterpolator {
 public:
  static constexpr int Capacity = 16;

  struct Sample {
    engine::Vector3 Position;
    engine::Quaternion Rotation;
    engine::Vector3 Velocity;
    double PacketTimestamp = 0.0;  ///< the sender's time stamp
    double ArrivalTime = 0.0;      ///< the caller's receive clock
  };

  /// Buffers a pose. Drops one older than the newest buffered (both stamps positive, by more than 1 microsecond).
  /// A position at least `teleportDistance` from the newest empties the buffer, keeps the pose with zero velocity and
  /// returns true. Otherwise a near-zero supplied velocity is estimated from the newest pose, the velocity is capped at
  /// `maxSpeed` and kept as LastVelocity; returns false.
  bool Push(const engine::Vector3& position, const engine::Quaternion& rotation, const engine::Vector3& velocity,
            double packetTimestamp, double arrivalTime, float teleportDistance, float maxSpeed);
  /// The pose at `renderTime` (arrival clock); false when empty. Extrapolation lasts at most `maxExtrapolation`
  /// (raised to 0.01 s) and `extrapolated` tells whether more than 1 ms of it was used.
  bool TrySample(double renderTime, float maxExtrapolation, engine::Vector3& position, engine::Quaternion& rotation,
                 bool& extrapolated) const;
  /// Empties the buffer and zeroes LastVelocity.
  void Reset();

  int Count() const { return count_; }
  const engine::Vector3& LastVelocity() const { return lastVelocity_; }
  void SetLastVelocity(const engine::Vector3& value) { lastVelocity_ = value; }
  /// Arrival times of the oldest and the newest buffered pose; 0 when empty.
  double OldestArrival() const { return count_ > 0 ? At(0).ArrivalTime : 0.0; }
  double LatestArrival() const { return count_ > 0 ? At(count_ - 1).ArrivalTime : 0.0; }

 private:
  /// Logical index i (0 = oldest), clamped into the buffer.
  const Sample& At(int i) const;
  void Store(const Sample& sample);

  std::array<Sample, Capacity> samples_{};
  int start_ = 0;
  int count_ = 0;
  engine::Vector3 lastVelocity_;
};

}  // namespace Zor::Networking
