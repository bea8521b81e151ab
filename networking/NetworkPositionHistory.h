#pragma once
// NetworkPositionHistory: where the local player was over the last moments, for rewinding a hit to its time. A ring
// of 48 samples on the monotonic clock, at most one every 0.018 s, so a full ring spans more than 0.7 s. Plain
// object; main thread only.
#include <array>

#include "engine/math/Vector3.h"

namespace Zor::Networking {

class NetworkPositionHistory {
 public:
  static constexpr int Capacity = 48;
  /// Shortest spacing of two kept samples, seconds.
  static constexpr double MinSampleSpacing = 0.018;

  struct Sample {
    double Time = 0.0;
    engine::Vector3 Position;
  };

  /// Appends a sample unless it is not at least 0.018 s later than the newest; the oldest goes when full.
  void Record(double time, const engine::Vector3& position);
  /// False when empty (position zero); else the position at `time`, blended between the bracketing samples and held
  /// at the oldest and newest outside them.
  bool TrySample(double time, engine::Vector3& position) const;
  /// Forgets every sample.
  void Clear();

  int Count() const { return count; }
  /// Times of the oldest and newest sample (0 when empty).
  double OldestTime() const { return count ? At(0).Time : 0.0; }
  double LatestTime() const { return count ? At(count - 1).Time : 0.0; }

 private:
  const Sample& At(int index) const { return samples[(start + index) % Capacity]; }

  std::array<Sample, Capacity> samples{};
  int start = 0;
  int count = 0;
};

}  // namespace Zor::Networking
