#include "backend/PlayerProfile.h"

#include <gtest/gtest.h>

#include "backend/SupabaseProfileStore.h"

namespace Zor::Lobby {
namespace {

TEST(PlayerProfileTest, ConstructorCleansNameAndSoldier) {
  const PlayerProfile blank("u-1", "   ", "");
  EXPECT_EQ(blank.PlayerId(), "u-1");
  EXPECT_EQ(blank.DisplayName(), "Player");
  EXPECT_EQ(blank.CharacterId(), "soldier_02");
  EXPECT_EQ(blank.Level(), 1);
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
