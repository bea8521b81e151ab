/*
 * Pins the exact results of the match seeding helpers and of SeededRandom, so that one match key
 * keeps giving the same seeds and draws. The plain tests feed literal input to the helpers and
 * compare hashes, unit values and random sequences with fixed numbers. The last test creates a
 * room state object and checks that the match key follows it as the match is set and cleared.
 */
#include "match/MatchSeeding.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "backend/MatchRoomState.h"
#include "engine/testing/EngineTest.h"
#include "match/SeededRandom.h"

namespace Zor::BattleRoyale {
namespace {

TEST(MatchSeedingTest, StableHashTable) {
  struct Case {
    const char* text;
    std::int32_t start;
    std::int32_t expected;
  };
  // Each character c turns h into h * 31 + c: from 23, "abc" gives 810, 25208, then 781547. An
  // empty text returns the start value, and "offline" shows that the result can wrap to a negative
  // number.
  const Case cases[] = {
      {"", 23, 23}, {"", 17, 17}, {"abc", 23, 781547}, {"abc", 17, 602801}, {"offline", 23, -118680084},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MatchSeeding::StableHash(c.text, c.start), c.expected);
  }
}

TEST(MatchSeedingTest, StableHashWalksUtf16CodeUnits) {
  // A character outside the basic plane is two code units: 0xD83D, 0xDE00.
  std::uint32_t h = 23;
  h = h * 31u + 0xD83Du;
  h = h * 31u + 0xDE00u;
  EXPECT_EQ(MatchSeeding::StableHash("\xF0\x9F\x98\x80", 23), static_cast<std::int32_t>(h));
  // "é" is one code unit, 0xE9.
  EXPECT_EQ(MatchSeeding::StableHash("\xC3\xA9", 23), 23 * 31 + 0xE9);
}

// The expected value is the low 24 bits of the hash started at 23, divided by 16777215. Masking
// drops the sign, so a negative hash still maps into 0 to 1.
TEST(MatchSeedingTest, UnitHash) {
  EXPECT_EQ(MatchSeeding::Hash01(""), 23.0f / 16777215.0f);
  EXPECT_NEAR(MatchSeeding::Hash01(""), 1.3709e-06, 1e-9);
  EXPECT_NEAR(MatchSeeding::Hash01("abc"), 0.0465838, 1e-6);
  EXPECT_EQ(MatchSeeding::Hash01("abc"), static_cast<float>(781547 & 16777215) / 16777215.0f);
}

// In C++ -7 % 3 is -1, so the helper has to shift it to 2. A zero or negative divisor yields 0
// instead of dividing.
TEST(MatchSeedingTest, PositiveModulo) {
  EXPECT_EQ(MatchSeeding::PositiveMod(-7, 3), 2);
  EXPECT_EQ(MatchSeeding::PositiveMod(7, 3), 1);
  EXPECT_EQ(MatchSeeding::PositiveMod(7, -3), 0);
  EXPECT_EQ(MatchSeeding::PositiveMod(7, 0), 0);
  EXPECT_EQ(MatchSeeding::PositiveMod(-9, 3), 0);
}

// Blankness only selects the fallback; a usable id keeps its surrounding spaces, which therefore
// count in the hash.
TEST(MatchSeedingTest, MatchKey) {
  EXPECT_EQ(MatchSeeding::MatchKeyFor(std::nullopt), "offline");
  EXPECT_EQ(MatchSeeding::MatchKeyFor(std::string("   ")), "offline");
  EXPECT_EQ(MatchSeeding::MatchKeyFor(std::string(" m-42 ")), " m-42 ");
}

// Exact comparison is intended: a tiny change in the generator would alter everything drawn from a
// given seed.
TEST(SeededRandomTest, KnownSequences) {
  SeededRandom zero(0);
  EXPECT_EQ(zero.NextUnit(), 0.7262432699679598);
  EXPECT_EQ(zero.NextUnit(), 0.8173253595909687);
  EXPECT_EQ(zero.NextUnit(), 0.7680226893946634);
  SeededRandom answer(42);
  EXPECT_EQ(answer.NextUnit(), 0.6681064659115423);
  EXPECT_EQ(answer.NextUnit(), 0.14090729837348093);
  EXPECT_EQ(answer.NextUnit(), 0.12551828945312568);
}

// The sign of a seed is ignored. INT_MIN has no positive counterpart in int and shares the
// sequence of INT_MAX.
TEST(SeededRandomTest, NegativeSeedsAndTheSmallestInt) {
  SeededRandom a(-5), b(5), c(INT_MIN), d(INT_MAX), big(-2000000000), bigPositive(2000000000);
  for (int k = 0; k < 100; ++k) {
    EXPECT_EQ(a.NextUnit(), b.NextUnit());
    EXPECT_EQ(c.NextUnit(), d.NextUnit());
    double u = big.NextUnit();
    EXPECT_EQ(u, bigPositive.NextUnit());
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

TEST(SeededRandomTest, DrawsStayInRangeAndRefuseBadArguments) {
  SeededRandom r(7);
  for (int k = 0; k < 1000; ++k) {
    int b = r.NextBelow(10);
    EXPECT_GE(b, 0);
    EXPECT_LT(b, 10);
    int v = r.NextInRange(-3, 4);
    EXPECT_GE(v, -3);
    EXPECT_LT(v, 4);
  }
  EXPECT_EQ(r.NextBelow(0), 0);
  EXPECT_EQ(r.NextInRange(5, 5), 5);
  EXPECT_THROW(r.NextBelow(-1), std::invalid_argument);
  EXPECT_THROW(r.NextInRange(2, 1), std::invalid_argument);
  // A range wider than the largest int takes two samples and stays inside it.
  SeededRandom wide(3), twin(3);
  int w = wide.NextInRange(INT_MIN, INT_MAX);
  EXPECT_LT(w, INT_MAX);
  // Skipping two draws on the twin realigns both generators only if the wide call used exactly
  // two.
  twin.NextUnit();
  twin.NextUnit();
  EXPECT_EQ(wide.NextUnit(), twin.NextUnit());
}

class MatchSeedingRoomTest : public engine::testing::EngineTest {};

// The current key follows the persistent room state: no room or a blank id is "offline", a room id is used as stored.
TEST_F(MatchSeedingRoomTest, MatchKeyFollowsRoomState) {
  EXPECT_EQ(MatchSeeding::MatchKey(), "offline");
  auto* room = engine::GameObject::Create(std::string(Backend::MatchRoomState::ObjectName))
                   ->AddComponent<Backend::MatchRoomState>()
                   .get();
  room->SetMatch("   ", "solo", "eu", 10, 1);
  EXPECT_EQ(MatchSeeding::MatchKey(), "offline");
  room->SetMatch("m-42", "solo", "eu", 10, 1);
  EXPECT_EQ(MatchSeeding::MatchKey(), "m-42");
  room->Clear();
  EXPECT_EQ(MatchSeeding::MatchKey(), "offline");
}

}  // namespace
}  // namespace Zor::BattleRoyale
