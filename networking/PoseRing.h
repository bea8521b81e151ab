#pragma once
// PoseRing<Entry, N>: a fixed ring buffer of received poses and the sampling rule shared by the remote player proxy
// and NetworkPoseInterpolator. Entries are kept in arrival order; when full, a push overwrites the oldest. Sampling
// works on the local arrival times only: a render time at or before the oldest arrival (or a single entry) gives the
// oldest pose; between two arrivals the poses blend (position linearly, rotation by unclamped spherical blend; two
// arrivals 0.1 ms or less apart give the later pose); past the newest the newest pose moves along its velocity for
// at most the extrapolation limit.
#include <algorithm>
#include <array>
#include <cstddef>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

/// What sampling reads of one entry.
struct PoseView {
  engine::Vector3 position;
  engine::Quaternion rotation;
  engine::Vector3 velocity;
  double arrivalTime = 0.0;
};

/// A sampled pose.
struct SampledPose {
  engine::Vector3 position;
  engine::Quaternion rotation = engine::Quaternion::identity();
  bool extrapolated = false;  ///< more than 1 ms past the newest arrival
};

/// The velocity kept with a received pose: the supplied one, or, when that is still (squared length below 0.0001)
/// and a previous pose arrived more than 5 ms before, the displacement from it over that interval; capped at
/// `maxSpeed` when longer than both it and 1 mm/s. `previous` is null when none is buffered.
inline engine::Vector3 EstimatePoseVelocity(const engine::Vector3& supplied, const engine::Vector3& position,
                                            double arrival, const PoseView* previous, float maxSpeed) {
  engine::Vector3 v = supplied;
  if (previous) {
    const double interval = arrival - previous->arrivalTime;
    if (v.sqrMagnitude() < 0.0001f && interval > 0.005)
      v = (position - previous->position) / static_cast<float>(interval);
  }
  const float speed = v.magnitude();
  if (speed > 0.001f && speed > maxSpeed) v = v * (maxSpeed / speed);
  return v;
}

template <class Entry, int N>
class PoseRing {
 public:
  static constexpr int kCapacity = N;
  /// Two arrivals this close (seconds) or closer give the later pose.
  static constexpr double kSameArrival = 0.0001;
  /// Extrapolation beyond this (seconds) counts as extrapolating.
  static constexpr double kExtrapolatedBeyond = 0.001;

  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  void Clear() {
    start_ = 0;
    count_ = 0;
  }
  /// Appends; when full, overwrites the oldest.
  void Push(const Entry& entry) { PushSlot() = entry; }
  /// Appends a slot (when full, the oldest one) and returns it, still holding what it held, for the caller to
  /// overwrite in place (which lets an entry's texts keep their storage).
  Entry& PushSlot() {
    if (count_ < N) return slots_[static_cast<std::size_t>((start_ + count_++) % N)];
    Entry& slot = slots_[static_cast<std::size_t>(start_)];
    start_ = (start_ + 1) % N;
    return slot;
  }
  /// Logical index i (0 = oldest), clamped into the held entries. Only on a non-empty ring.
  const Entry& At(int i) const {
    return slots_[static_cast<std::size_t>((start_ + std::clamp(i, 0, std::max(count_ - 1, 0))) % N)];
  }
  const Entry& Oldest() const { return At(0); }
  const Entry& Newest() const { return At(count_ - 1); }

  /// The pose at `renderTime` (arrival clock), `view(entry)` giving each entry's pose. Only on a non-empty ring.
  template <class View>
  SampledPose Sample(double renderTime, double maxExtrapolation, View view) const {
    SampledPose out;
    const PoseView oldest = view(Oldest());
    if (count_ == 1 || renderTime <= oldest.arrivalTime) {
      out.position = oldest.position;
      out.rotation = oldest.rotation;
      return out;
    }
    // From the oldest, the first entry arriving at or after the render time closes the span; slots are walked in
    // ring order and only their arrival times read until then.
    std::size_t earlier = static_cast<std::size_t>(start_);
    for (int i = 0; i + 1 < count_; ++i) {
      const std::size_t later = earlier + 1 == static_cast<std::size_t>(N) ? 0 : earlier + 1;
      if (view(slots_[later]).arrivalTime < renderTime) {
        earlier = later;
        continue;
      }
      const PoseView a = view(slots_[earlier]);
      const PoseView b = view(slots_[later]);
      const double span = b.arrivalTime - a.arrivalTime;
      const float t =
          span <= kSameArrival ? 1.0f : static_cast<float>(std::clamp((renderTime - a.arrivalTime) / span, 0.0, 1.0));
      out.position = engine::Vector3::LerpUnclamped(a.position, b.position, t);
      out.rotation = engine::Quaternion::SlerpUnclamped(a.rotation, b.rotation, t);
      return out;
    }
    const PoseView newest = view(Newest());
    const double g = std::clamp(renderTime - newest.arrivalTime, 0.0, std::max(maxExtrapolation, 0.0));
    out.extrapolated = g > kExtrapolatedBeyond;
    out.position = newest.position + newest.velocity * static_cast<float>(g);
    out.rotation = newest.rotation;
    return out;
  }

 private:
  std::array<Entry, N> slots_{};
  int start_ = 0;
  int count_ = 0;
};

}  // namespace Zor::Networking
