#include "networking/NetworkPoseInterpolator.h"

#include <algorithm>

namespace Zor::Networking {

using engine::Vector3;

namespace {
constexpr double kOutOfOrderTolerance = 0.000001;
constexpr float kStillSpeedSqr = 0.0001f;
constexpr double kMinEstimateInterval = 0.005;
constexpr float kMinCapSpeed = 0.001f;
constexpr double kSameArrival = 0.0001;
constexpr float kMinExtrapolation = 0.01f;
constexpr double kExtrapolatedBeyond = 0.001;
}  // namespace

const NetworkPoseInterpolator::Sample& NetworkPoseInterpolator::At(int i) const {
  const int clamped = std::clamp(i, 0, std::max(0, count_ - 1));
  return samples_[static_cast<std::size_t>((start_ + clamped) % Capacity)];
}

void NetworkPoseInterpolator::Store(const Sample& sample) {
  if (count_ < Capacity) {
    samples_[static_cast<std::size_t>((start_ + count_) % Capacity)] = sample;
    ++count_;
  } else {
    samples_[static_cast<std::size_t>(start_)] = sample;
    start_ = (start_ + 1) % Capacity;
  }
}

void NetworkPoseInterpolator::Reset() {
  start_ = 0;
  count_ = 0;
  lastVelocity_ = Vector3::zero();
}

bool NetworkPoseInterpolator::Push(const Vector3& position, const engine::Quaternion& rotation,
                                   const Vector3& velocity, double packetTimestamp, double arrivalTime,
                                   float teleportDistance, float maxSpeed) {
  Vector3 v = velocity;
  if (count_ > 0) {
    const Sample& newest = At(count_ - 1);
    if (packetTimestamp > 0.0 && newest.PacketTimestamp > 0.0 &&
        newest.PacketTimestamp - packetTimestamp > kOutOfOrderTolerance) {
      return false;
    }
    if (Vector3::Distance(newest.Position, position) >= teleportDistance) {
      Reset();
      Store({position, rotation, Vector3::zero(), packetTimestamp, arrivalTime});
      return true;
    }
    const double interval = arrivalTime - newest.ArrivalTime;
    if (v.sqrMagnitude() < kStillSpeedSqr && interval > kMinEstimateInterval) {
      v = (position - newest.Position) / static_cast<float>(interval);
    }
  }
  const float speed = v.magnitude();
  if (speed > maxSpeed && speed > kMinCapSpeed) v = v * (maxSpeed / speed);
  lastVelocity_ = v;
  Store({position, rotation, v, packetTimestamp, arrivalTime});
  return false;
}

bool NetworkPoseInterpolator::TrySample(double renderTime, float maxExtrapolation, Vector3& position,
                                        engine::Quaternion& rotation, bool& extrapolated) const {
  position = Vector3::zero();
  rotation = engine::Quaternion::identity();
  extrapolated = false;
  if (count_ == 0) return false;
  const float limit = std::max(maxExtrapolation, kMinExtrapolation);
  const Sample& oldest = At(0);
  if (count_ == 1 || renderTime <= oldest.ArrivalTime) {
    position = oldest.Position;
    rotation = oldest.Rotation;
    return true;
  }
  for (int i = 0; i + 1 < count_; ++i) {
    const Sample& a = At(i);
    const Sample& b = At(i + 1);
    if (b.ArrivalTime < renderTime) continue;
    const double span = b.ArrivalTime - a.ArrivalTime;
    const float t = span <= kSameArrival ? 1.0f : static_cast<float>(std::clamp((renderTime - a.ArrivalTime) / span, 0.0, 1.0));
    position = a.Position + (b.Position - a.Position) * t;
    rotation = engine::Quaternion::SlerpUnclamped(a.Rotation, b.Rotation, t);
    return true;
  }
  const Sample& newest = At(count_ - 1);
  const double g = std::clamp(renderTime - newest.ArrivalTime, 0.0, static_cast<double>(limit));
  extrapolated = g > kExtrapolatedBeyond;
  position = newest.Position + newest.Velocity * static_cast<float>(g);
  rotation = newest.Rotation;
  return true;
}

}  // namespace Zor::Networking
