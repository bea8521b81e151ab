/*
 * Plays eliminations into the kill feed of a booted match and checks both the text on its canvas
 * and the entries it keeps. Events go in through KillFeedBus, as participants or as relayed ids
 * and names; results come back through Shown(), the controller's Entries() and its rows. The first
 * test runs a table of reports for wording, tone, colour and kill count. The second spreads
 * reports over time to check the row limit, the lifetime of a line and the effect of disabling the
 * feed.
 */
#include "hud/KillFeedController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/SupabaseSession.h"
#include "hud/KillFeedBus.h"
#include "hud/testing/SeededMatchTest.h"

namespace Zor::Hud {
namespace {

using Texts = std::vector<std::string>;
using Tone = KillFeedController::EntryTone;

class KillFeedMatchTest : public Testing::SeededMatchTest {
 protected:
  static KillFeedController* Feed() { return engine::FindObjectOfType<KillFeedController>(); }
  static Texts Shown() { return Driver::VisibleTexts(KillFeedController::kCanvasName); }
};

TEST_F(KillFeedMatchTest, ReportsCountTheLocalPlayersKillsAndColourTheLine) {
  BootMatch();
  KillFeedController* feed = Feed();
  ASSERT_NE(feed, nullptr);
  EXPECT_EQ(engine::FindObjectsOfType<KillFeedController>().size(), 1u) << "the scene's own, found by the hook";
  EXPECT_TRUE(feed->RuntimeReady());
  EXPECT_EQ(feed->RowCapacity(), 4);
  EXPECT_TRUE(Shown().empty());
  Participant* me = Local();
  std::vector<Participant*> bots = LivingBots();
  ASSERT_GE(bots.size(), 2u);
  // The relayed rows below need a signed-in user: their tone depends on the session, as the
  // signed-out report at the end shows.
  Backend::SupabaseSession::Save("token", "", "user-local-0001");
  KillFeedBus::SetLocalPlayerKills(0);
  // The interface skin's passes over the new scene (its first 1.4 s) recolour the texts there are: let them end.
  RunFor(1.5);
  bots = LivingBots();
  ASSERT_GE(bots.size(), 2u);

  struct Row {
    const char* name;
    std::function<void()> report;
    const char* line;
    Tone tone;
    int kills;
  };
  // Relayed ids are cut to 8 characters, so "user-local-0001" reads "user-loc" while "bot:007",
  // with 7, stays whole; a blank id or name reads "Player". A direct self-kill is a LocalLoss, a
  // relayed one a LocalWin, and neither adds a kill.
  const Row rows[] = {
      {"the local player kills a bot", [&] { KillFeedBus::Report(me, bots[0]); }, "Player  \u2192  Bot 1",
       Tone::LocalWin, 1},
      {"a bot kills the local player", [&] { KillFeedBus::Report(bots[1], me); }, "Bot 2  \u2192  Player",
       Tone::LocalLoss, 0},
      {"the zone", [&] { KillFeedBus::Report(nullptr, me); }, "ZONE  \u2192  Player", Tone::LocalLoss, 0},
      {"self, locally", [&] { KillFeedBus::Report(me, me); }, "Player  \u2192  Player", Tone::LocalLoss, 0},
      {"bot on bot", [&] { KillFeedBus::Report(bots[0], bots[1]); }, "Bot 1  \u2192  Bot 2", Tone::Normal, 0},
      {"relayed: the local user kills",
       [&] { KillFeedBus::ReportNetworkElimination("user-local-0001", "user-far-0002", "user-local-0001"); },
       "user-loc  \u2192  user-far", Tone::LocalWin, 1},
      {"relayed: the local user dies",
       [&] { KillFeedBus::ReportNetworkElimination("bot:007", "user-local-0001", "user-local-0001"); },
       "bot:007  \u2192  user-loc", Tone::LocalLoss, 0},
      {"relayed suicide",
       [&] { KillFeedBus::ReportNetworkElimination("user-local-0001", "user-local-0001", "user-local-0001"); },
       "user-loc  \u2192  user-loc", Tone::LocalWin, 0},
      {"relayed blank ids", [&] { KillFeedBus::ReportNetworkElimination("", " ", "user-local-0001"); },
       "Player  \u2192  Player", Tone::Normal, 0},
      {"markup is shown as written", [&] { KillFeedBus::ReportNetwork("<b>Ann</b>", ""); },
       "<b>Ann</b>  \u2192  Player", Tone::Normal, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The count carries over from row to row, so the check is on the change made by one report.
    const int kills = KillFeedBus::LocalPlayerKills();
    row.report();
    Step();
    EXPECT_EQ(KillFeedBus::LocalPlayerKills() - kills, row.kills);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().front(), row.line) << "the newest on top";
    // Entries() runs from oldest to newest, the canvas the other way: the newest is back() here
    // and rows[0] on screen.
    EXPECT_EQ(feed->Entries().back().tone, row.tone);
    const engine::Color expected = row.tone == Tone::LocalWin    ? KillFeedController::kLocalWinColor
                                   : row.tone == Tone::LocalLoss ? KillFeedController::kLocalLossColor
                                                                 : KillFeedController::kNormalColor;
    EXPECT_EQ(feed->rows[0]->color(), expected);
  }

  // Signed out, a relayed line is Normal whoever it names.
  Backend::SupabaseSession::Clear();
  KillFeedBus::ReportNetworkElimination("user-local-0001", "x", "user-local-0001");
  EXPECT_EQ(feed->Entries().back().tone, Tone::Normal);
}

TEST_F(KillFeedMatchTest, FiveKillsShowTheNewestFourAndExpiryKeepsTheOthersInPlace) {
  BootMatch();
  KillFeedController* feed = Feed();
  std::vector<Participant*> bots = LivingBots();
  // bots[0] eliminates bots[1] to bots[5] in turn, so six are needed.
  ASSERT_GE(bots.size(), 6u);
  for (int i = 1; i <= 5; ++i) {
    KillFeedBus::Report(bots[0], bots[static_cast<std::size_t>(i)]);
    if (i == 1) RunFor(1.0);  // the first two a second apart, the rest together
    if (i == 2) RunFor(1.0);
  }
  Step();
  // Four rows are kept, so the fifth report pushes out the first, the line for Bot 2.
  EXPECT_EQ(Shown(),
            (Texts{"Bot 1  \u2192  Bot 6", "Bot 1  \u2192  Bot 5", "Bot 1  \u2192  Bot 4", "Bot 1  \u2192  Bot 3"}));
  EXPECT_EQ(feed->VisibleEntryCount(), 4);

  // "Bot 3" was added a second before the others: it goes alone, the lowest row empties, the rest stay put.
  RunFor(3.9, 0.01f);
  // Bot 3's line was a second old when the loop ended, so it is now about 4.9 s old, still under
  // the limit.
  EXPECT_EQ(feed->VisibleEntryCount(), 4);
  // Read before the line goes, because front() is another entry afterwards.
  const float oldest = feed->Entries().front().createdAt;
  RunUntil([&] { return feed->VisibleEntryCount() < 4; }, 1.0, 0.01f);
  const float age = engine::Time::unscaledTime() - oldest;
  EXPECT_GT(age, 5.0f);
  // One frame of 0.01 s, plus 0.0001 s for float rounding.
  EXPECT_LE(age, 5.0f + 0.0101f) << "gone in the first frame past its five seconds";
  EXPECT_EQ(Shown(), (Texts{"Bot 1  \u2192  Bot 6", "Bot 1  \u2192  Bot 5", "Bot 1  \u2192  Bot 4"}));
  EXPECT_EQ(feed->rows[0]->text(), "Bot 1  \u2192  Bot 6");
  EXPECT_FALSE(feed->rows[3]->gameObject()->activeSelf());
  // The remaining three are a second younger, about 4 s old, so 1.1 s more takes them past five.
  RunFor(1.1);
  EXPECT_TRUE(Shown().empty());

  // Disabled, the feed hears nothing; enabled again, it does.
  feed->SetEnabled(false);
  KillFeedBus::Report(bots[0], bots[1]);
  EXPECT_EQ(feed->VisibleEntryCount(), 0);
  feed->SetEnabled(true);
  KillFeedBus::Report(bots[0], bots[1]);
  // One and not two: the report made while disabled is not caught up on.
  EXPECT_EQ(feed->VisibleEntryCount(), 1);
}

}  // namespace
}  // namespace Zor::Hud
