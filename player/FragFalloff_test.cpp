/*
 * Checks damage by distance; at 3.75 m t is 0.5, giving 105 x (0.15 + 0.85 x 0.25) = 38.0625.
 */
#include "player/FragFalloff.h"

#include <gtest/gtest.h>

namespace Zor::Player {
namespace {

TEST(FragFalloffTest, DamageByDistance) {
  const std::pair<float, float> cases[] = {{0.0f, 105.0f}, {3.75f, 38.0625f}, {7.5f, 15.75f}, {7.51f, 0.0f}};
  for (const auto& [distance, damage] : cases) EXPECT_FLOAT_EQ(FragFalloff::DamageAt(distance), damage) << distance;
}

}  // namespace
}  // namespace Zor::Player
