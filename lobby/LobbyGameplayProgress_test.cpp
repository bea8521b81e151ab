/*
 * Plants raw numbers in the preference store and checks what the progress functions read, write
 * and print from them. Setting the keys directly makes it possible to try values the functions
 * would not write themselves, such as negative counts.
 */
#include "lobby/LobbyGameplayProgress.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/PlayerPrefs.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Lobby {
namespace {

using engine::PlayerPrefs;
using P = LobbyGameplayProgress;

class LobbyGameplayProgressTest : public engine::testing::EngineTest {};

TEST_F(LobbyGameplayProgressTest, LoadoutReadsClampedAndCyclesFromTheClampedValue) {
  struct Case {
    int stored;
    int index;
    const char* name;
    int afterCycle;
  };
  const Case cases[] = {
      {0, 0, "ASSAULT", 1}, {1, 1, "SCOUT", 2}, {2, 2, "HEAVY", 0}, {5, 2, "HEAVY", 0}, {-3, 0, "ASSAULT", 1}};
  // The -3 row tells clamped from raw cycling: clamped it goes from 0 to 1, while the raw value
  // would give (-3 + 1) % 3 = -2.
  for (const auto& c : cases) {
    PlayerPrefs::SetInt(P::kLoadoutKey, c.stored);
    EXPECT_EQ(P::LoadoutIndex(), c.index) << c.stored;
    EXPECT_EQ(P::LoadoutName(), c.name) << c.stored;
    EXPECT_EQ(P::CycleLoadout(), c.afterCycle) << c.stored;
    // The default of -9 would show up here if the key had not been written.
    EXPECT_EQ(PlayerPrefs::GetInt(P::kLoadoutKey, -9), c.afterCycle);
  }
  PlayerPrefs::DeleteKey(P::kLoadoutKey);
  EXPECT_EQ(P::LoadoutName(), "ASSAULT") << "default 0";
}

TEST_F(LobbyGameplayProgressTest, RecordMatchCountsMatchesKillsAndTopTenFinishes) {
  struct Case {
    int kills;
    int placement;
    int matches, totalKills, topTen;
  };
  // The expected values are running totals, as the store is not cleared between rows. Kills go 0,
  // 2, 2, 5, because -1 is ignored; of the placements 0, 10, 11 and 1 only 10 and 1 raise the last
  // count.
  const Case cases[] = {{-1, 0, 1, 0, 0}, {2, 10, 2, 2, 1}, {0, 11, 3, 2, 1}, {3, 1, 4, 5, 2}};
  for (const auto& c : cases) {
    P::RecordMatch(c.kills, c.placement);
    EXPECT_EQ(P::Matches(), c.matches);
    EXPECT_EQ(P::Kills(), c.totalKills);
    EXPECT_EQ(P::TopTen(), c.topTen) << "placement " << c.placement;
  }
}

TEST_F(LobbyGameplayProgressTest, HostileStoredCountersReadAsZeroAndSaturate) {
  PlayerPrefs::SetInt(P::kMatchesKey, -4);
  // One below the limit, so that adding 5 would overflow a plain int; the top-ten counter already
  // starts at the limit.
  PlayerPrefs::SetInt(P::kKillsKey, INT_MAX - 1);
  PlayerPrefs::SetInt(P::kTopTenKey, INT_MAX);
  EXPECT_EQ(P::Matches(), 0);
  P::RecordMatch(5, 1);
  EXPECT_EQ(P::Matches(), 1) << "a negative count starts from 0";
  EXPECT_EQ(P::Kills(), INT_MAX) << "saturates instead of wrapping";
  EXPECT_EQ(P::TopTen(), INT_MAX);
}

TEST_F(LobbyGameplayProgressTest, MissionSummaryCapsEachCountAtItsTarget) {
  PlayerPrefs::SetInt(P::kMatchesKey, 7);
  PlayerPrefs::SetInt(P::kKillsKey, 2);
  PlayerPrefs::SetInt(P::kTopTenKey, 0);
  EXPECT_EQ(P::MissionSummary(), "PLAY MATCHES   3 / 3\nELIMINATE ENEMIES   2 / 5\nFINISH TOP 10   0 / 1");
  // Matches still hold 7 from above, so the first line does not change.
  PlayerPrefs::SetInt(P::kKillsKey, -8);
  PlayerPrefs::SetInt(P::kTopTenKey, 4);
  EXPECT_EQ(P::MissionSummary(), "PLAY MATCHES   3 / 3\nELIMINATE ENEMIES   0 / 5\nFINISH TOP 10   1 / 1");
}

}  // namespace
}  // namespace Zor::Lobby
