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
    const int before = KillFeedBus::LocalPlayerKills();
    const int raisedBefore = raised;
    KillFeedBus::Report(r.attacker, r.victim);
    EXPECT_EQ(KillFeedBus::LocalPlayerKills() - before, r.kills);
    EXPECT_EQ(raised, raisedBefore + 1);
    EXPECT_EQ(seenAttacker, r.attacker);
    EXPECT_EQ(seenVictim, r.victim);
  }
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 1);
  KillFeedBus::ResetForMatch();
  EXPECT_EQ(KillFeedBus::LocalPlayerKills(), 0);
}

}  // namespace
}  // namespace Zor::Hud
