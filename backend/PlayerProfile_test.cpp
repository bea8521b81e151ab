/*
 * Pins the arithmetic and the cleaning rules of PlayerProfile. Tables hold the inputs beside the
 * wanted results, and totals are first set through SetProgress so that a match result is added to
 * known values. The extreme rows check that sums stop at the ends of the int range instead of
 * wrapping. The last test takes the path from a stored row to a profile through
 * SupabaseProfileStore::ToProfile.
 */
#include "backend/PlayerProfile.h"

#include <gtest/gtest.h>

#include <limits>

#include "backend/SupabaseProfileStore.h"

namespace Zor::Lobby {
namespace {

TEST(PlayerProfileTest, ConstructorCleansNameAndSoldier) {
  const PlayerProfile blank("u-1", "   ", "");
  EXPECT_EQ(blank.PlayerId(), "u-1");
  EXPECT_EQ(blank.DisplayName(), "Player");
  EXPECT_EQ(blank.CharacterId(), "soldier_02");
  EXPECT_EQ(blank.Level(), 1);
  // The padding goes before the cut, so the 18 code units kept are a to r; cutting first would
  // leave only 16 letters behind the two leading spaces.
  const PlayerProfile longName(" u ", "  abcdefghijklmnopqrstuvwxyz1234  ", "soldier_05");
  EXPECT_EQ(longName.PlayerId(), " u ") << "the id unchanged";
  EXPECT_EQ(longName.DisplayName(), "abcdefghijklmnopqr") << "trimmed, first 18";
  EXPECT_EQ(longName.CharacterId(), "soldier_05");
}

TEST(PlayerProfileTest, ProgressRaisesCountsButKeepsNegativeRank) {
  PlayerProfile profile("u", "Ana", "soldier_01");
  profile.SetProgress(-50, -7, -1, 3, -2);
  EXPECT_EQ(profile.Xp(), 0);
  EXPECT_EQ(profile.Level(), 1);
  EXPECT_EQ(profile.RankPoints(), -7);
  EXPECT_EQ(profile.MatchesPlayed(), 0);
  EXPECT_EQ(profile.Wins(), 3);
  EXPECT_EQ(profile.Kills(), 0);
  profile.SetProgress(2999, 0, 0, 0, 0);
  EXPECT_EQ(profile.Level(), 3);
  profile.SetCharacter("  ");
  EXPECT_EQ(profile.CharacterId(), "soldier_01") << "a blank id is ignored";
}

TEST(PlayerProfileTest, ProgressClampsAndTheLevelTurnsAtEachThousand) {
  struct Case {
    int xp, rank, played, wins, kills;
    int wantXp, wantLevel, wantRank, wantPlayed, wantWins, wantKills;
  };
  // 999 and 1999 sit just below a level step and 2000 on it: 1999 / 1000 + 1 is 2, 2000 / 1000 + 1
  // is 3. The last row takes the int limits, where the level is 2147483 + 1.
  const Case cases[] = {
      {-50, -20, -1, 2, 3, 0, 1, -20, 0, 2, 3},
      {999, 0, 0, 0, 0, 999, 1, 0, 0, 0, 0},
      {1999, 5, 1, 1, 1, 1999, 2, 5, 1, 1, 1},
      {2000, 5, 1, 1, 1, 2000, 3, 5, 1, 1, 1},
      {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0, 0, 0, std::numeric_limits<int>::max(),
       std::numeric_limits<int>::max() / 1000 + 1, std::numeric_limits<int>::min(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xp);
    PlayerProfile profile("u", "Ana", "soldier_01");
    profile.SetProgress(c.xp, c.rank, c.played, c.wins, c.kills);
    EXPECT_EQ(profile.Xp(), c.wantXp);
    EXPECT_EQ(profile.Level(), c.wantLevel);
    EXPECT_EQ(profile.RankPoints(), c.wantRank);
    EXPECT_EQ(profile.MatchesPlayed(), c.wantPlayed);
    EXPECT_EQ(profile.Wins(), c.wantWins);
    EXPECT_EQ(profile.Kills(), c.wantKills);
  }
}

TEST(PlayerProfileTest, AMatchResultAddsTheWorkedValues) {
  struct Case {
    bool won;
    int kills, placement;
    int xpGain, rankGain, killsGain, winsGain;
  };
  // The first row is 40 + 120 + 3 * 25 + 200 = 435 experience and 30 + 3 * 2 = 36 rank points.
  // Place 20 gives 40 + 44 = 84 and 12 - 20 = -8.
  const Case cases[] = {
      {true, 3, 1, 435, 36, 3, 1},   // a win in first place with three eliminations
      {false, 0, 20, 84, -8, 0, 0},  // place 20
      {false, 0, 40, 50, -12, 0, 0},  // place 40: the floors of both
      {false, -4, 0, 160, 11, 0, 0},  // negative kills count as none, placement 0 as first
      {false, 2, 5, 194, 11, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.won << " " << c.kills << " " << c.placement);
    PlayerProfile profile("u", "Ana", "soldier_01");
    // Starting at 900 experience lets some rows cross the first level step: 900 + 160 gives level
    // 2, while 900 + 84 stays at level 1.
    profile.SetProgress(900, 10, 4, 1, 7);
    profile.ApplyMatchResult(c.won, c.kills, c.placement);
    EXPECT_EQ(profile.Xp(), 900 + c.xpGain);
    EXPECT_EQ(profile.RankPoints(), 10 + c.rankGain);
    EXPECT_EQ(profile.MatchesPlayed(), 5);
    EXPECT_EQ(profile.Kills(), 7 + c.killsGain);
    EXPECT_EQ(profile.Wins(), 1 + c.winsGain);
    EXPECT_EQ(profile.Level(), (900 + c.xpGain) / 1000 + 1);
  }
}

TEST(PlayerProfileTest, AMatchResultOnHostileTotalsSaturates) {
  constexpr int kMax = std::numeric_limits<int>::max();
  PlayerProfile profile("u", "Ana", "soldier_01");
  // The totals start at or close to the maximum, so one match pushes all five past it; 25 * kMax
  // for the kills alone is already beyond 32 bits.
  profile.SetProgress(kMax - 10, kMax - 1, kMax, kMax, kMax - 1);
  profile.ApplyMatchResult(true, kMax, 1);
  EXPECT_EQ(profile.Xp(), kMax);
  EXPECT_EQ(profile.RankPoints(), kMax);
  EXPECT_EQ(profile.MatchesPlayed(), kMax);
  EXPECT_EQ(profile.Wins(), kMax);
  EXPECT_EQ(profile.Kills(), kMax);
  EXPECT_EQ(profile.Level(), kMax / 1000 + 1);
  // Three above the minimum, a loss of 12 would pass it by 9, so the sum stops at the minimum.
  profile.SetProgress(0, std::numeric_limits<int>::min() + 3, 0, 0, 0);
  profile.ApplyMatchResult(false, 0, kMax);
  EXPECT_EQ(profile.RankPoints(), std::numeric_limits<int>::min()) << "the loss floor saturates too";
}

TEST(PlayerProfileTest, StoreRowBecomesAProfile) {
  EXPECT_FALSE(Backend::SupabaseProfileStore::ToProfile(std::nullopt));
  Backend::SupabaseProfileStore::ProfileData row;
  row.user_id = "u-3";
  row.display_name = "Bo";
  row.xp = 1500;
  const auto profile = Backend::SupabaseProfileStore::ToProfile(row);
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->CharacterId(), "soldier_02") << "an empty soldier is the profile's default";
  EXPECT_EQ(profile->Level(), 2);
}

}  // namespace
}  // namespace Zor::Lobby
