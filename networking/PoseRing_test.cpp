/*
 * Checks PoseRing::Sample against a plain version of the same rule that works on a vector. The
 * test pushes random entries into both the ring and the vector, trims the vector to the ring's
 * capacity, and compares the two results at several render times after each push.
 */
#include "networking/PoseRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace Zor::Networking {
namespace {

struct Entry {
  PoseView pose;
};

PoseView ViewOf(const Entry& e) { return e.pose; }

/// The sampling rule written out plainly over the entries in arrival order (oldest first).
SampledPose PlainSample(const std::vector<Entry>& entries, double renderTime, double maxExtrapolation) {
  SampledPose out;
  const PoseView& oldest = entries.front().pose;
  if (entries.size() == 1 || renderTime <= oldest.arrivalTime) {
    out.position = oldest.position;
    out.rotation = oldest.rotation;
    return out;
  }
  // Takes the first later entry that reaches the render time, in arrival order, not sorted by
  // time. If there is none, the code below extrapolates from the last entry.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    const PoseView& a = entries[i].pose;
    const PoseView& b = entries[i + 1].pose;
    if (b.arrivalTime < renderTime) continue;
    const double span = b.arrivalTime - a.arrivalTime;
    // With out-of-order arrivals the span can be zero or negative; t = 1 covers both and avoids
    // dividing by it.
    const float t = span <= 0.0001 ? 1.0f : static_cast<float>(std::clamp((renderTime - a.arrivalTime) / span, 0.0, 1.0));
    out.position = engine::Vector3::LerpUnclamped(a.position, b.position, t);
    out.rotation = engine::Quaternion::SlerpUnclamped(a.rotation, b.rotation, t);
    return out;
  }
  const PoseView& newest = entries.back().pose;
  const double g = std::clamp(renderTime - newest.arrivalTime, 0.0, std::max(maxExtrapolation, 0.0));
  out.extrapolated = g > 0.001;
  out.position = newest.position + newest.velocity * static_cast<float>(g);
  out.rotation = newest.rotation;
  return out;
}

// Random pushes past the ring's capacity (arrivals mostly rising, some equal, some out of order), each followed by
// samples before, inside and past the held arrivals: the ring gives what the plain rule gives over its last entries.
TEST(PoseRingTest, SamplingMatchesThePlainRuleOverTheHeldEntries) {
  constexpr int kCapacity = 5;
  // The fixed seed repeats the same generator sequence on each run.
  std::mt19937 random(1227);
  std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
  for (int round = 0; round < 40; ++round) {
    PoseRing<Entry, kCapacity> ring;
    std::vector<Entry> held;
    double arrival = 0.0;
    for (int push = 0; push < 3 * kCapacity; ++push) {
      const int step = static_cast<int>(random() % 10);
      // One step in ten repeats the arrival, one goes back 50 ms and one advances 0.05 ms, below
      // the 0.1 ms limit; the rest advance 0.08 to 0.14 s.
      arrival += step == 0 ? 0.0 : step == 1 ? -0.05 : step == 2 ? 0.00005 : 0.05 + 0.01 * step;
      Entry e;
      e.pose.position = {coordinate(random), coordinate(random), coordinate(random)};
      e.pose.rotation = engine::Quaternion::Euler(coordinate(random), coordinate(random), coordinate(random));
      e.pose.velocity = {coordinate(random), 0.0f, coordinate(random)};
      e.pose.arrivalTime = arrival;
      ring.Push(e);
      held.push_back(e);
      if (static_cast<int>(held.size()) > kCapacity) held.erase(held.begin());
      for (int k = 0; k < 12; ++k) {
        // Runs from 0.1 s before the oldest arrival to 0.45 s after it.
        const double renderTime = held.front().pose.arrivalTime - 0.1 + 0.05 * k;
        const SampledPose got = ring.Sample(renderTime, 0.18, ViewOf);
        const SampledPose want = PlainSample(held, renderTime, 0.18);
        const float gotValues[] = {got.position.x, got.position.y, got.position.z, got.rotation.x,
                                   got.rotation.y, got.rotation.z, got.rotation.w};
        const float wantValues[] = {want.position.x, want.position.y, want.position.z, want.rotation.x,
                                    want.rotation.y, want.rotation.z, want.rotation.w};
        // Compared exactly, so both versions must do the same float arithmetic in the same order.
        for (int v = 0; v < 7; ++v) ASSERT_EQ(gotValues[v], wantValues[v]) << round << " " << push << " " << k;
        ASSERT_EQ(got.extrapolated, want.extrapolated) << round << " " << push << " " << k;
      }
    }
  }
}

}  // namespace
}  // namespace Zor::Networking
