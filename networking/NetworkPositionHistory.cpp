/*
 * Stores positions in a ring and answers for a time by blending neighbours. Record refuses samples
 * that are not later than the newest, so times rise from At(0) to At(count - 1); TrySample needs
 * that order to stop at the first sample not earlier than the requested time.
 */
#include "networking/NetworkPositionHistory.h"

#include <algorithm>

namespace Zor::Networking {

void NetworkPositionHistory::Record(double time, const engine::Vector3& position) {
  if (count > 0) {
    const double latest = LatestTime();
    if (time <= latest || time - latest < MinSampleSpacing) return;
  }
  if (count < Capacity) {
    samples[(start + count) % Capacity] = Sample{time, position};
    ++count;
  } else {
    // In a full ring, start is both the oldest slot and the next one to write.
    samples[start] = Sample{time, position};
    start = (start + 1) % Capacity;
  }
}

bool NetworkPositionHistory::TrySample(double time, engine::Vector3& position) const {
  position = engine::Vector3{};
  if (count == 0) return false;
  if (count == 1 || time <= At(0).Time) {
    position = At(0).Position;
    return true;
  }
  if (time >= At(count - 1).Time) {
    position = At(count - 1).Position;
    return true;
  }
  for (int i = 1; i < count; ++i) {
    const Sample& later = At(i);
    if (later.Time < time) continue;
    const Sample& earlier = At(i - 1);
    const double span = later.Time - earlier.Time;
    // A time of 1.25 between samples at 1.0 and 2.0 gives t = 0.25.
    const double t = span <= 0.000001 ? 1.0 : std::clamp((time - earlier.Time) / span, 0.0, 1.0);
    position = engine::Vector3::LerpUnclamped(earlier.Position, later.Position, static_cast<float>(t));
    return true;
  }
  position = At(count - 1).Position;
  return true;
}

void NetworkPositionHistory::Clear() {
  start = 0;
  count = 0;
}

}  // namespace Zor::Networking
