#include "engine/core/Random.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RandomTest, QueuedValuesComeFirstClampedThenTheGeneratorResumesAndInitStateDropsTheRest) {
  Random::InitState(7);
  const float first = Random::value();
  Random::InitState(7);
  Random::QueueValues({0.25f, 2.0f, -1.0f});
  EXPECT_EQ(Random::QueuedValueCount(), 3u);
  EXPECT_EQ(Random::value(), 0.25f);
  EXPECT_EQ(Random::Range(10.0f, 20.0f), 20.0f);  // 2 counts as 1
  EXPECT_EQ(Random::value(), 0.0f);
  EXPECT_EQ(Random::QueuedValueCount(), 0u);
  EXPECT_EQ(Random::value(), first);  // the generator was not advanced by the queued draws

  Random::QueueValues({0.5f});
  Random::InitState(7);
  EXPECT_EQ(Random::QueuedValueCount(), 0u);
  EXPECT_EQ(Random::value(), first);
}

}  // namespace
}  // namespace engine
