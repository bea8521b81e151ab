#include "networking/NetworkPoseInterpolator.h"

#include <gtest/gtest.h>

namespace Zor::Networking {
namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr float kTeleport = 18.0f;
constexpr float kMaxSpeed = 70.0f;

struct Sampled {
  bool ok = false;
  Vector3 position;
  Quaternion rotation;
  bool extrapolated = false;
};

Sampled At(const NetworkPoseInterpolator& p, double t, float maxExtrapolation = 0.18f) {
  Sampled s;
  s.ok = p.TrySample(t, maxExtrapolation, s.position, s.rotation, s.extrapolated);
  return s;
}

TEST(NetworkPoseInterpolatorTest, InterpolatesOnArrivalTimesAndExtrapolatesBriefly) {
  NetworkPoseInterpolator p;
  EXPECT_FALSE(At(p, 1.0).ok);
  p.Push({0, 0, 0}, Quaternion::identity(), {10, 0, 0}, 100.0, 1.0, kTeleport, kMaxSpeed);
  EXPECT_EQ(At(p, 5.0).position, Vector3(0, 0, 0));  // one pose: that pose
  p.Push({1, 0, 0}, Quaternion::Euler(0, 90, 0), {10, 0, 0}, 100.1, 1.1, kTeleport, kMaxSpeed);
  EXPECT_EQ(p.Count(), 2);
  EXPECT_EQ(At(p, 0.5).position, Vector3(0, 0, 0));  // before the oldest: the oldest
  const Sampled mid = At(p, 1.05);
  EXPECT_NEAR(mid.position.x, 0.5f, 1e-4f);
  EXPECT_NEAR(mid.rotation.eulerAngles().y, 45.0f, 1e-2f);
  EXPECT_FALSE(mid.extrapolated);
  const Sampled ahead = At(p, 1.15);
  EXPECT_NEAR(ahead.position.x, 1.5f, 1e-4f);  // 0.05 s along the newest velocity
  EXPECT_TRUE(ahead.extrapolated);
  EXPECT_NEAR(At(p, 3.0).position.x, 1.0f + 10.0f * 0.18f, 1e-4f);  // at most 0.18 s
  EXPECT_NEAR(At(p, 3.0, 0.0f).position.x, 1.0f + 10.0f * 0.01f, 1e-4f);  // never less than 0.01 s
  EXPECT_DOUBLE_EQ(p.OldestArrival(), 1.0);
  EXPECT_DOUBLE_EQ(p.LatestArrival(), 1.1);
}

TEST(NetworkPoseInterpolatorTest, PushDropsLatePosesResetsOnTeleportsAndEstimatesAndCapsVelocity) {
  NetworkPoseInterpolator p;
  p.Push({0, 0, 0}, Quaternion::identity(), {200, 0, 0}, 10.0, 1.0, kTeleport, kMaxSpeed);
  EXPECT_NEAR(p.LastVelocity().magnitude(), 70.0f, 1e-3f);  // capped even for the first pose
  // A still pose after 0.1 s: the velocity is estimated from the move.
  EXPECT_FALSE(p.Push({2, 0, 0}, Quaternion::identity(), Vector3::zero(), 10.1, 1.1, kTeleport, kMaxSpeed));
  EXPECT_NEAR(p.LastVelocity().x, 20.0f, 1e-3f);
  // Older than the newest by more than a microsecond: dropped.
  EXPECT_FALSE(p.Push({3, 0, 0}, Quaternion::identity(), Vector3::zero(), 10.05, 1.2, kTeleport, kMaxSpeed));
  EXPECT_EQ(p.Count(), 2);
  // 18 m away: a teleport.
  EXPECT_TRUE(p.Push({20, 0, 0}, Quaternion::identity(), {5, 0, 0}, 10.2, 1.3, kTeleport, kMaxSpeed));
  EXPECT_EQ(p.Count(), 1);
  EXPECT_EQ(p.LastVelocity(), Vector3::zero());
  EXPECT_EQ(At(p, 9.0).position, Vector3(20, 0, 0));
  p.Reset();
  EXPECT_EQ(p.Count(), 0);
}

TEST(NetworkPoseInterpolatorTest, TheRingKeepsTheNewestSixteen) {
  NetworkPoseInterpolator p;
  for (int i = 0; i < 20; ++i) {
    p.Push({static_cast<float>(i), 0, 0}, Quaternion::identity(), {10, 0, 0}, 0.0, i * 0.1, kTeleport, kMaxSpeed);
  }
  EXPECT_EQ(p.Count(), 16);
  EXPECT_NEAR(p.OldestArrival(), 0.4, 1e-9);
  EXPECT_EQ(At(p, 0.0).position, Vector3(4, 0, 0));
}

}  // namespace
}  // namespace Zor::Networking
