/*
 * Pins how the pose buffer stores, replaces, caps and samples what it is given. The tests feed an
 * interpolator through Push and read it back through TrySample or its count, velocity and arrival
 * accessors; no interpolator is shared between tests or table cases. Two clocks run through the
 * calls: the sender's stamp decides whether a late sample is kept, while the arrival time places a
 * sample for blending, extrapolation and velocity.
 */
#include "networking/NetworkPoseInterpolator.h"

#include <gtest/gtest.h>

namespace Zor::Networking {
namespace {

using engine::Quaternion;
using engine::Vector3;

// A jump of this many metres from the newest sample restarts the buffer; the teleport test
// brackets it with 9 m and 8.99 m.
constexpr float kTeleport = 9.0f;
constexpr float kMaxSpeed = 55.0f;

// The result is true for a teleport restart and false for both a kept and a dropped sample, so
// only Count tells those two apart.
bool Push(NetworkPoseInterpolator& p, const Vector3& at, double stamp, double arrival, const Vector3& velocity = {}) {
  return p.Push(at, Quaternion::identity(), velocity, stamp, arrival, kTeleport, kMaxSpeed);
}

Vector3 SampleAt(const NetworkPoseInterpolator& p, double renderTime, float maxExtrapolation, bool* extrapolated = nullptr) {
  Vector3 position;
  Quaternion rotation;
  bool used = false;
  EXPECT_TRUE(p.TrySample(renderTime, maxExtrapolation, position, rotation, used));
  if (extrapolated) *extrapolated = used;
  return position;
}

TEST(NetworkPoseInterpolatorTest, AnEmptyBufferSamplesNothing) {
  NetworkPoseInterpolator p;
  // The outputs start with other values to prove that a failed sample still overwrites them.
  Vector3 position{1, 2, 3};
  Quaternion rotation = Quaternion::Euler(0, 90, 0);
  bool extrapolated = true;
  EXPECT_FALSE(p.TrySample(1.0, 0.2f, position, rotation, extrapolated));
  EXPECT_EQ(position, Vector3::zero());
  EXPECT_FLOAT_EQ(Quaternion::Dot(rotation, Quaternion::identity()), 1.0f);
  EXPECT_FALSE(extrapolated);
  EXPECT_EQ(p.OldestArrival(), 0.0);
  EXPECT_EQ(p.LatestArrival(), 0.0);
}

// Stamps one microsecond apart decide: older by more is dropped; equal, within a microsecond, or unstamped is kept.
TEST(NetworkPoseInterpolatorTest, OnlyASampleOlderThanTheNewestByMoreThanAMicrosecondIsDropped) {
  struct Case {
    const char* name;
    double newestStamp;
    double stamp;
    bool kept;
  } cases[] = {
      {"2 us older", 100.0, 100.0 - 2e-6, false},
      {"0.5 us older", 100.0, 100.0 - 0.5e-6, true},
      {"same stamp", 100.0, 100.0, true},
      {"newer", 100.0, 100.5, true},
      {"unstamped new", 100.0, 0.0, true},
      {"unstamped newest", 0.0, 50.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkPoseInterpolator p;
    Push(p, {0, 0, 0}, c.newestStamp, 1.0);
    EXPECT_FALSE(Push(p, {1, 0, 0}, c.stamp, 1.1));
    EXPECT_EQ(p.Count(), c.kept ? 2 : 1);
  }
}

TEST(NetworkPoseInterpolatorTest, ATeleportRestartsTheBufferWithZeroVelocity) {
  NetworkPoseInterpolator p;
  Push(p, {0, 0, 0}, 1.0, 1.0);
  Push(p, {1, 0, 0}, 1.1, 1.1, {10, 0, 0});
  EXPECT_TRUE(Push(p, {10, 0, 0}, 1.2, 1.2, {10, 0, 0}));  // 9 m from the newest
  EXPECT_EQ(p.Count(), 1);
  // The 10 m/s supplied with the teleporting sample is discarded along with the older samples.
  EXPECT_EQ(p.LastVelocity(), Vector3::zero());
  // Distance is measured from the restarted sample at x = 10, so this one is appended.
  EXPECT_FALSE(Push(p, {18.99f, 0, 0}, 1.3, 1.3, {1, 0, 0}));  // 8.99 m
  EXPECT_EQ(p.Count(), 2);
}

TEST(NetworkPoseInterpolatorTest, AStillSampleGetsItsVelocityFromTheArrivalsAndTheCap) {
  // Velocity is the move divided by the arrival gap: 1 / 0.2 = 5 m/s, and 8 / 0.1 = 80 m/s is cut
  // to 55. The 4 ms case would give 2.5 m/s, but so short a gap yields zero.
  struct Case {
    const char* name;
    double interval;
    Vector3 move;
    Vector3 expected;
  } cases[] = {
      {"1 m in 0.2 s", 0.2, {1, 0, 0}, {5, 0, 0}},
      {"within 5 ms", 0.004, {0.01f, 0, 0}, {0, 0, 0}},
      {"80 m/s capped", 0.1, {8, 0, 0}, {55, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkPoseInterpolator p;
    Push(p, {0, 0, 0}, 1.0, 1.0);
    Push(p, c.move, 1.0 + c.interval, 1.0 + c.interval);
    EXPECT_NEAR(p.LastVelocity().x, c.expected.x, 1e-3f);
  }
  // A supplied velocity is kept, capped too.
  NetworkPoseInterpolator p;
  Push(p, {0, 0, 0}, 1.0, 1.0, {0, 0, 70});
  EXPECT_NEAR(p.LastVelocity().z, 55.0f, 1e-4f);
}

TEST(NetworkPoseInterpolatorTest, SamplingInterpolatesOnArrivalsAndExtrapolatesAtLeastTenMilliseconds) {
  NetworkPoseInterpolator p;
  Push(p, {0, 0, 0}, 1.0, 10.0, {1, 0, 0});
  // One sample: its pose, never extrapolated.
  bool extrapolated = true;
  EXPECT_EQ(SampleAt(p, 20.0, 0.2f, &extrapolated), Vector3(0, 0, 0));
  EXPECT_FALSE(extrapolated);
  Push(p, {2, 0, 0}, 1.1, 10.5, {4, 0, 0});
  EXPECT_EQ(SampleAt(p, 9.0, 0.2f), Vector3(0, 0, 0));  // before the oldest
  // Halfway between arrivals 10.0 and 10.5, although the stamps are only 0.1 s apart.
  EXPECT_EQ(SampleAt(p, 10.25, 0.2f), Vector3(1, 0, 0));
  // 0.1 s past the newest arrival at 4 m/s adds 0.4 m to x = 2.
  EXPECT_EQ(SampleAt(p, 10.6, 0.2f, &extrapolated), Vector3(2.4f, 0, 0));
  EXPECT_TRUE(extrapolated);
  // A limit of 0 still extrapolates up to 0.01 s.
  EXPECT_EQ(SampleAt(p, 11.0, 0.0f, &extrapolated), Vector3(2.04f, 0, 0));
  EXPECT_TRUE(extrapolated);
  EXPECT_DOUBLE_EQ(p.OldestArrival(), 10.0);
  EXPECT_DOUBLE_EQ(p.LatestArrival(), 10.5);
  p.Reset();
  EXPECT_EQ(p.Count(), 0);
  EXPECT_EQ(p.LastVelocity(), Vector3::zero());
}

TEST(NetworkPoseInterpolatorTest, TheSeventeenthSampleOverwritesTheOldest) {
  NetworkPoseInterpolator p;
  // Steps of 0.1 m stay far below the teleport distance, so the buffer fills instead of
  // restarting. Arrivals run from 10.0 to 11.6, and losing the first leaves 10.1 as the oldest.
  for (int i = 0; i < 17; ++i) Push(p, {static_cast<float>(i) * 0.1f, 0, 0}, 1.0 + i * 0.1, 10.0 + i * 0.1);
  EXPECT_EQ(p.Count(), NetworkPoseInterpolator::Capacity);
  EXPECT_NEAR(p.OldestArrival(), 10.1, 1e-9);
  EXPECT_NEAR(p.LatestArrival(), 11.6, 1e-9);
  EXPECT_NEAR(SampleAt(p, 10.0, 0.2f).x, 0.1f, 1e-5f);  // the oldest kept
}

}  // namespace
}  // namespace Zor::Networking
