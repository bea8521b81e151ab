/*
 * Exercises the position ring through Record, TrySample and Clear: first the spacing rule,
 * blending and held ends with a few samples, then overwriting and emptying with more samples than
 * fit.
 */
#include "networking/NetworkPositionHistory.h"

#include <gtest/gtest.h>

namespace Zor::Networking {
namespace {

// Fails the calling test when the history is empty; the 99s make an output left unwritten stand
// out.
engine::Vector3 At(const NetworkPositionHistory& history, double time) {
  engine::Vector3 position{99, 99, 99};
  EXPECT_TRUE(history.TrySample(time, position));
  return position;
}

TEST(NetworkPositionHistoryTest, SamplesBlendBetweenNeighboursAndHoldAtTheEnds) {
  NetworkPositionHistory history;
  engine::Vector3 position{5, 5, 5};
  EXPECT_FALSE(history.TrySample(1.0, position));
  EXPECT_EQ(position, engine::Vector3{});
  history.Record(1.0, {0, 0, 0});
  EXPECT_EQ(At(history, 3.0), (engine::Vector3{0, 0, 0})) << "one sample answers every time";
  history.Record(1.01, {50, 0, 0});
  EXPECT_EQ(history.Count(), 1) << "within 0.018 s of the newest: dropped";
  history.Record(0.5, {50, 0, 0});
  EXPECT_EQ(history.Count(), 1) << "older than the newest: dropped";
  history.Record(2.0, {10, 0, 0});
  EXPECT_EQ(At(history, 0.0), (engine::Vector3{0, 0, 0}));
  // A quarter of the way from 1.0 to 2.0, hence a quarter of 10.
  EXPECT_EQ(At(history, 1.25), (engine::Vector3{2.5f, 0, 0}));
  EXPECT_EQ(At(history, 9.0), (engine::Vector3{10, 0, 0}));
  EXPECT_DOUBLE_EQ(history.OldestTime(), 1.0);
  EXPECT_DOUBLE_EQ(history.LatestTime(), 2.0);
}

TEST(NetworkPositionHistoryTest, AFullRingDropsTheOldestAndStillSpansTheRewind) {
  NetworkPositionHistory history;
  // Steps of 0.02 s exceed the minimum spacing, so all 60 are accepted and the last 48, numbers 12
  // to 59, remain. They span 47 x 0.02 = 0.94 s.
  for (int i = 0; i < 60; ++i) history.Record(i * 0.02, {static_cast<float>(i), 0, 0});
  EXPECT_EQ(history.Count(), NetworkPositionHistory::Capacity);
  EXPECT_NEAR(history.OldestTime(), 12 * 0.02, 1e-9);
  EXPECT_NEAR(history.LatestTime(), 59 * 0.02, 1e-9);
  EXPECT_GT(history.LatestTime() - history.OldestTime(), 0.7);
  EXPECT_NEAR(At(history, 0.0).x, 12.0f, 1e-4f);
  EXPECT_NEAR(At(history, 50.5 * 0.02).x, 50.5f, 1e-3f);
  history.Clear();
  EXPECT_EQ(history.Count(), 0);
  EXPECT_DOUBLE_EQ(history.LatestTime(), 0.0);
}

}  // namespace
}  // namespace Zor::Networking
