#include "lobby/LobbyGameplayProgress.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Lobby {
namespace {

class LobbyGameplayProgressTest : public engine::testing::EngineTest {};

TEST_F(LobbyGameplayProgressTest, RecordMatchCountsMatchesKillsAndTopTenFinishes) {
  struct Case {
    int kills;
    int placement;
    int matches;
    int totalKills;
    int topTen;
  };
  const Case cases[] = {{2, 10, 1, 2, 1}, {-4, 11, 2, 2, 1}, {0, 1, 3, 2, 2}, {5, 0, 4, 7, 2}};
  for (const Case& c : cases) {
    LobbyGameplayProgress::RecordMatch(c.kills, c.placement);
    EXPECT_EQ(LobbyGameplayProgress::Matches(), c.matches);
    EXPECT_EQ(LobbyGameplayProgress::Kills(), c.totalKills);
    EXPECT_EQ(LobbyGameplayProgress::TopTen(), c.topTen);
  }
  engine::PlayerPrefs::SetInt(LobbyGameplayProgress::kKillsKey, -9);
  EXPECT_EQ(LobbyGameplayProgress::Kills(), 0) << "a negative stored count reads 0";
}

}  // namespace
}  // namespace Zor::Lobby
