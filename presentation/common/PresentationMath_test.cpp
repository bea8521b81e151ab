/*
 * Checks the kept smoothing fraction against the plain functions over 4000 random calls from a
 * fixed seed, in which the rate and the step sometimes change and often repeat.
 */
#include "presentation/common/PresentationMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace Zor::Presentation {
namespace {

TEST(PresentationMathTest, TheKeptSmoothingFractionIsThePlainOneForEveryRateAndStep) {
  // Runs of repeated arguments (as a fixed frame step gives) broken by new ones, signed zeros and odd values.
  const float odd[] = {0.0f, -0.0f, 1e-30f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(), -3.0f};
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> rate(0.01f, 40.0f);
  std::uniform_real_distribution<float> dt(0.0001f, 0.1f);
  // Two objects, so that each fills its own cache: with one, Towards would find the fraction that
  // the direct call had just kept.
  KeptSmoothingFraction kept;
  KeptSmoothingFraction towards;
  float r = rate(rng), d = dt(rng);
  float value = 0.0f, plainValue = 0.0f;
  for (int i = 0; i < 4000; ++i) {
    switch (rng() % 8) {
      case 0:
        r = rate(rng);
        break;
      case 1:
        d = dt(rng);
        break;
      case 2:
        (rng() % 2 ? r : d) = odd[rng() % std::size(odd)];
        break;
      default:
        break;  // the same again
    }
    SCOPED_TRACE(i);
    // Bits are compared because a NaN is unequal to itself and 0.0 equals -0.0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(kept(r, d)), std::bit_cast<std::uint32_t>(SmoothingFraction(r, d)));
    const float target = static_cast<float>(rng() % 3);
    value = towards.Towards(value, target, r, d);
    plainValue = SmoothTowards(plainValue, target, r, d);
    if (std::isnan(plainValue)) {
      EXPECT_TRUE(std::isnan(value));
      // A NaN would carry over into every later value, so both start again from 0.
      value = plainValue = 0.0f;
    } else {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(plainValue));
    }
  }
}

}  // namespace
}  // namespace Zor::Presentation
