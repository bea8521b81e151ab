/*
 * Checks number formatting and parsing against literal expected texts, and FormatFixed against
 * detail::FormatFixedExact over random and hand-picked doubles. The tables pin down rounding,
 * signs, padding and refused input; the comparison covers magnitudes no table could list. The
 * tests share no state, so their order does not matter.
 */
#include "engine/text/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <limits>
#include <string>

namespace engine {
namespace {

TEST(Format, FixedRoundsHalfAwayFromZeroOnTheExactValue) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // Apparent ties depend on the stored double: 2.675 lies just below and gives 2.67, while 1.35
  // lies just above and gives 1.4. For 9.96 the carry adds a leading digit.
  const Case cases[] = {
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {0.125, 2, "0.13"},
      {-0.125, 2, "-0.13"},
      {1.005, 2, "1.00"},
      {2.675, 2, "2.67"},
      {0.05, 1, "0.1"},
      {1.25, 1, "1.3"},
      {1.35, 1, "1.4"},
      {9.96, 1, "10.0"},
      {999.96, 1, "1000.0"},
      {0.096, 2, "0.10"},
      {0.0, 2, "0.00"},
      {-0.001, 2, "0.00"},
      {-0.0, 1, "0.0"},
      {123456789.0, 1, "123456789.0"},
      {1e21, 0, "1000000000000000000000"},
      {0.1f, 2, "0.10"},
      {2.5f, 1, "2.5"},
      {3.14159, -1, "3"},
      {1.0 / 3.0, 5, "0.33333"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected) << c.value << " F" << c.decimals;
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
  EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 2), "-Infinity");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::denorm_min(), 3), "0.000");
}

TEST(Format, FixedAgreesWithTheExactDigitsOverManyValues) {
  // The fixed seed repeats the same values on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937_64 random(20261227);
  std::uniform_int_distribution<int> decimalsOf(0, 21);
  std::uniform_int_distribution<int> exponentOf(-70, 80);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> tenthsOf(-100000, 100000);
  const auto check = [](double v, int decimals) {
    // ASSERT_EQ leaves only this lambda, so the loops go on after a mismatch; hexfloat shows the
    // failing value exactly.
    ASSERT_EQ(FormatFixed(v, decimals), detail::FormatFixedExact(v, decimals)) << std::hexfloat << v << " F" << decimals;
  };
  for (int i = 0; i < 30000; ++i) {
    const int decimals = decimalsOf(random);
    check(std::ldexp(unit(random), exponentOf(random)), decimals);
    // Decimal-looking values and their float roundings sit next to the ties.
    const double tenths = tenthsOf(random) / std::pow(10.0, decimalsOf(random) % 6);
    // The quotient has at most five decimals, so it often ends in a 5 at the cut: 12345 / 10^3 is
    // 12.345, beside a tie at two decimals.
    check(tenths, decimals % 8);
    check(static_cast<float>(tenths), decimals % 8);
    // Raw bit patterns reach denormals and the largest magnitudes.
    const std::uint64_t bits = random();
    double raw = 0;
    std::memcpy(&raw, &bits, sizeof(raw));
    // NaN and infinity can turn up among random bits and have no digits to compare.
    if (std::isfinite(raw)) check(raw, decimals);
  }
  for (int decimals = 0; decimals <= 20; ++decimals) {
    // Mixes exact ties with values around 2^63 and 2^64, where 64-bit integers end.
    // 9007199254740993 is 2^53 + 1, which a double stores as 2^53.
    for (double v : {0.5, 1.5, 2.5, 0.125, 0.375, 1e-20, 5e-20, 0x1p-60, 0x1p-64, 0x1p63, 0x1p64, 0x1.fffffffffffffp62,
                     9007199254740993.0, 18446744073709551615.0, 1e19, 9.999999999999999e18}) {
      check(v, decimals);
      check(-v, decimals);
      // One representable step turns a tie into a clear case: just below 0.125 gives 0.12 at two
      // decimals, 0.125 itself 0.13.
      check(std::nextafter(v, 0.0), decimals);
      check(std::nextafter(v, 1e300), decimals);
    }
  }
}

TEST(Format, IntegersWithMinimumDigits) {
  EXPECT_EQ(FormatInt(7, 3), "007");
  EXPECT_EQ(FormatInt(1234, 3), "1234");
  EXPECT_EQ(FormatInt(-5, 3), "-005");
  EXPECT_EQ(FormatInt(0), "0");
  // The magnitude 2^63 is one more than long long can hold, so plain negation would overflow.
  EXPECT_EQ(FormatInt(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

TEST(Format, ShortestRoundTripText) {
  EXPECT_EQ(FormatFloat(0.1f), "0.1");
  EXPECT_EQ(FormatFloat(1.0f), "1");
  EXPECT_EQ(FormatFloat(-2.5f), "-2.5");
  EXPECT_EQ(FormatFloat(16777216.0f), "16777216");
  EXPECT_EQ(FormatDouble(0.1), "0.1");
  EXPECT_EQ(FormatDouble(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(FormatFloat(std::numeric_limits<float>::infinity()), "Infinity");
  for (float f : {0.1f, 1.0f / 3.0f, 123.456f, 1e-7f, 3.4e38f}) EXPECT_EQ(ParseFloat(FormatFloat(f)), f);
  EXPECT_EQ(FormatBool(true), "True");
  EXPECT_EQ(FormatBool(false), "False");
}

TEST(Format, CustomPatterns) {
  struct Case {
    double value;
    const char* pattern;
    const char* expected;
  };
  // 0.15 is stored slightly low; rounding to 15 digits first restores the tie and gives 0.2, where
  // the exact value would give 0.1.
  const Case cases[] = {
      {12.34, "0.0", "12.3"}, {0.25, "0.0", "0.3"}, {-0.25, "0.0", "-0.3"},  {0.15, "0.0", "0.2"},
      {5.0, "0.00", "5.00"},  {7.0, "000", "007"},  {1234.5, "000", "1235"}, {1.5, "#.##", "1.5"},
      {0.5, "#.##", ".5"},    {2.0, "0.##", "2"},   {-0.01, "0.0", "0.0"},   {3.25, "0.0m", "3.3m"},
      {42.0, "x", "42"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatPattern(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
  // The float overload rounds to float precision first: 0.45f is 0.449999988... but reads as 0.45.
  EXPECT_EQ(FormatPattern(0.45f, "0.0"), "0.5");
  EXPECT_EQ(FormatFixed(0.45f, 1), "0.4");
}

TEST(Format, ParsingIsInvariantAndStrict) {
  EXPECT_EQ(ParseFloat("1.5"), 1.5f);
  EXPECT_EQ(ParseFloat("  -2.25e1 "), -22.5f);
  EXPECT_EQ(ParseFloat("+.5"), 0.5f);
  EXPECT_EQ(ParseDouble("0.1"), 0.1);
  EXPECT_TRUE(std::isinf(*ParseDouble("-Infinity")));
  EXPECT_TRUE(std::isnan(*ParseFloat("NaN")));
  for (const char* bad : {"", " ", "1,5", "1.5x", "--1", "+-1", "0x10", "1e400"}) {
    EXPECT_FALSE(ParseDouble(bad).has_value()) << bad;
  }
  // 1e39 fits a double but exceeds the largest float, about 3.4e38.
  EXPECT_FALSE(ParseFloat("1e39").has_value());

  EXPECT_EQ(ParseInt("42"), 42);
  EXPECT_EQ(ParseInt(" -17 "), -17);
  EXPECT_EQ(ParseInt("+8"), 8);
  EXPECT_EQ(ParseInt("-2147483648"), std::numeric_limits<int>::min());
  for (const char* bad : {"", "2147483648", "1.0", "12a", "- 1", "0x1"}) EXPECT_FALSE(ParseInt(bad).has_value()) << bad;
  EXPECT_EQ(ParseLong("-9223372036854775808"), std::numeric_limits<long long>::min());
}

}  // namespace
}  // namespace engine
