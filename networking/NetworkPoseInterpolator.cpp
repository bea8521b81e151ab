/*
 * Filters incoming poses into a ring buffer and reads a pose back for a given render time. Push
 * rejects late packets, restarts the buffer on a teleport and otherwise stores the pose with an
 * estimated velocity; TrySample leaves the blending to the ring.
 */
#include "networking/NetworkPoseInterpolator.h"

#include <algorithm>

namespace Zor::Networking {

using engine::Vector3;

namespace {
constexpr double kOutOfOrderTolerance = 0.000001;
constexpr float kMinExtrapolation = 0.01f;

PoseView ViewOf(const NetworkPoseInterpolator::Sample& s) { return {s.Position, s.Rotation, s.Velocity, s.ArrivalTime}; }
}  // namespace

void NetworkPoseInterpolator::Reset() {
  ring_.Clear();
  lastVelocity_ = Vector3::zero();
}

bool NetworkPoseInterpolator::Push(const Vector3& position, const engine::Quaternion& rotation, const Vector3& velocity,
                                   double packetTimestamp, double arrivalTime, float teleportDistance, float maxSpeed) {
  PoseView previous;
  if (!ring_.Empty()) {
    const Sample& newest = ring_.Newest();
    // Tested before the teleport, so a late packet from far away cannot empty the buffer. False is
    // also the result for a stored pose: it means "no teleport", not "dropped".
    if (packetTimestamp > 0.0 && newest.PacketTimestamp > 0.0 &&
        newest.PacketTimestamp - packetTimestamp > kOutOfOrderTolerance)
      return false;
    if (Vector3::Distance(newest.Position, position) >= teleportDistance) {
      Reset();
      ring_.Push({position, rotation, Vector3::zero(), packetTimestamp, arrivalTime});
      return true;
    }
    // A copy, so the estimate does not depend on the ring's own storage.
    previous = ViewOf(newest);
  }
  const Vector3 v = EstimatePoseVelocity(velocity, position, arrivalTime, ring_.Empty() ? nullptr : &previous, maxSpeed);
  lastVelocity_ = v;
  ring_.Push({position, rotation, v, packetTimestamp, arrivalTime});
  return false;
}

bool NetworkPoseInterpolator::TrySample(double renderTime, float maxExtrapolation, Vector3& position,
                                        engine::Quaternion& rotation, bool& extrapolated) const {
  // Set first so that the outputs are defined even when the buffer is empty.
  position = Vector3::zero();
  rotation = engine::Quaternion::identity();
  extrapolated = false;
  if (ring_.Empty()) return false;
  const SampledPose pose = ring_.Sample(renderTime, std::max(maxExtrapolation, kMinExtrapolation), ViewOf);
  position = pose.position;
  rotation = pose.rotation;
  extrapolated = pose.extrapolated;
  return true;
}

}  // namespace Zor::Networking
