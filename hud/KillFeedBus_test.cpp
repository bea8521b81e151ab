/*
 * Checks both kinds of report on the kill feed bus against tables of cases. Each test adds a
 * handler that copies what the event carried into local variables, then reports row by row and
 * compares the counter and the copies. The handlers run inside the reporting call, so the copies
 * can be read directly after it.
 */
#include "hud/KillFeedBus.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"

namespace Zor::Hud {
namespace {

using BattleRoyale::MatchParticipant;

class KillFeedBusTest : public engine::testing::EngineTest {};

TEST_F(KillFeedBusTest, CountsOnlyLocalPlayerKillsOfSomeoneElse) {
  auto* local = engine::GameObject::Create("Me")->AddComponent<MatchParticipant>().get();
  local->isLocalPlayer = true;
  auto* bot = engine::GameObject::Create("Bot")->AddComponent<MatchParticipant>().get();
  auto* other = engine::GameObject::Create("Other")->AddComponent<MatchParticipant>().get();

  struct Row {
    const char* name;
    MatchParticipant* attacker;
    MatchParticipant* victim;
    int kills;
  };
  // Only the first row has a local attacker and a different, non-null victim, so it alone adds a
  // kill; the others each break one of those conditions.
  const Row rows[] = {
      {"local kills a bot", local, bot, 1},    {"bot kills local", bot, local, 0},
      {"bot kills bot", bot, other, 0},        {"local kills itself", local, local, 0},
      {"local, no victim", local, nullptr, 0}, {"no attacker", nullptr, local, 0},
      {"nobody", nullptr, nullptr, 0},
  };
  int raised = 0;
  MatchParticipant* seenAttacker = nullptr;
  MatchParticipant* seenVictim = nullptr;
  KillFeedBus::KillReported().Add([&](MatchParticipant* a, MatchParticipant* v) {
    ++raised;
    seenAttacker = a;
    seenVictim = v;
  });
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The count accumulates over the rows, so each row is judged by its difference from the value
    // just before the report.
    const int before = KillFeedBus::LocalPlayerKills();
    const int raisedBefore = raised;
    KillFeedBus::Report(r.attacker, r.victim);
    EXPECT_EQ(KillFeedBus::LocalPlayerKills() - before, r.kills);
    // The event is raised once for each report, including those that count nothing or have no
    // participants.
    EXPECT_EQ(raised, raisedBefore + 1);
    EXPECT_EQ(seenAttacker, r.attacker);
    EXPECT_EQ(seenVictim, r.victim);
  }
  // An absolute value, unlike the differences above: it relies on the counter being 0 when the
  // test starts.
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 1);
  KillFeedBus::ResetForMatch();
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 0);
}

TEST_F(KillFeedBusTest, RelayedEliminationsCountTheLocalKillerAndCarryShortNames) {
  struct Row {
    const char* name;
    const char* killer;
    const char* victim;
    const char* local;
    int kills;
    const char* shownKiller;
    const char* shownVictim;
  };
  // The ids of 15 characters are cut to 8, so "user-local-0001" is shown as "user-loc", while
  // "bot:007" has 7 and stays whole. The blank victim row still counts, because the victim id only
  // has to differ from the killer id.
  const Row rows[] = {
      {"local kills another", "user-local-0001", "user-other-0002", "user-local-0001", 1, "user-loc", "user-oth"},
      {"another kills local", "user-other-0002", "user-local-0001", "user-local-0001", 0, "user-oth", "user-loc"},
      {"local kills itself", "me", "me", "me", 0, "me", "me"},
      {"blank killer and local", "", "bot:007", "", 0, "Player", "bot:007"},
      {"blank victim", "me", "  ", "me", 1, "me", "Player"},
      {"no local id", "me", "you", "", 0, "me", "you"},
      // Eight UTF-16 code units would end inside the pair: the pair is dropped whole.
      {"surrogate pair at the cut", "abcdefg\xF0\x9F\x98\x80z", "v", "x", 0, "abcdefg", "v"},
  };
  std::string killer, victim;
  KillFeedBus::NetworkKillReported().Add([&](std::string k, std::string v) {
    killer = std::move(k);
    victim = std::move(v);
  });
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const int before = KillFeedBus::LocalPlayerKills();
    KillFeedBus::ReportNetworkElimination(r.killer, r.victim, r.local);
    EXPECT_EQ(KillFeedBus::LocalPlayerKills() - before, r.kills);
    EXPECT_EQ(killer, r.shownKiller);
    EXPECT_EQ(victim, r.shownVictim);
  }
  // The empty name is not replaced by "Player" here, since this call does not go through
  // ShortName.
  KillFeedBus::ReportNetwork("", "<b>x</b>");  // passed on unchanged
  EXPECT_EQ(killer, "");
  EXPECT_EQ(victim, "<b>x</b>");
  KillFeedBus::SetLocalPlayerKills(7);
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 7);
}

}  // namespace
}  // namespace Zor::Hud
