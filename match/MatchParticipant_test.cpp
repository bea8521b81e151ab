/*
 * These tests pin down how a participant takes its identity, team, placement and alive state, and
 * how it joins and leaves a running match. Each test builds its own objects through Add and then
 * drives the public methods. Alive state is changed through the vitals on the same object, not
 * through the participant. The last test adds a MatchManager, whose counts and elimination event
 * show whether the participant is registered and still listening to its own death.
 */
#include "match/MatchParticipant.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "backend/SquadLobbyState.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchManager.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {
namespace {

class MatchParticipantTest : public engine::testing::EngineTest {
 protected:
  // AddComponent also brings in the PlayerVitals that the participant requires, so tests can fetch
  // them from the same object straight away.
  MatchParticipant* Add(const std::string& name) {
    return engine::GameObject::Create(name)->AddComponent<MatchParticipant>().get();
  }
};

TEST_F(MatchParticipantTest, RequiresVitalsAndReadsItsAliveStateFromThem) {
  auto* p = Add("A");
  auto* vitals = p->GetComponent<Player::PlayerVitals>();
  ASSERT_NE(vitals, nullptr);
  EXPECT_TRUE(p->IsAlive());
  EXPECT_EQ(p->DisplayName(), "Player");
  EXPECT_EQ(p->TeamId(), "");
  EXPECT_EQ(p->Placement(), 0);
  vitals->ApplyDamage(100.0f);
  EXPECT_FALSE(p->IsAlive());

  // Without vitals a participant counts as not alive.
  auto* q = Add("B");
  // Immediate destruction matters here, because the next line already expects the lookup of the
  // vitals to come back empty.
  engine::DestroyImmediate(q->GetComponent<Player::PlayerVitals>());
  EXPECT_FALSE(q->IsAlive());
}

// Every row gets a fresh participant, so flags and team ids set by one row cannot leak into the
// next.
TEST_F(MatchParticipantTest, ConfigureNamesAndTeams) {
  struct Row {
    const char* name;
    bool bot;
    std::string input;
    std::string expected;
  };
  const Row rows[] = {
      {"bot trimmed", true, "  Viper \t", "Viper"},
      {"bot blank", true, "   ", "Bot"},
      {"bot empty", true, "", "Bot"},
      {"local trimmed", false, " Ana ", "Ana"},
      {"local blank", false, "\t", "Player"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto* p = Add("P");
    if (r.bot) {
      p->ConfigureAsBot(r.input);
      EXPECT_TRUE(p->IsBot());
      EXPECT_FALSE(p->IsLocalPlayer());
      // The instance id makes the team unique, which is why two bots are not on the same team even
      // if they share a name.
      EXPECT_EQ(p->TeamId(), fmt::format("enemy:{}", p->GetInstanceID()));
    } else {
      p->ConfigureAsLocalPlayer(r.input);
      EXPECT_FALSE(p->IsBot());
      EXPECT_TRUE(p->IsLocalPlayer());
      EXPECT_EQ(p->TeamId(), "");  // no squad
    }
    EXPECT_EQ(p->DisplayName(), r.expected);
  }
}

TEST_F(MatchParticipantTest, LocalPlayerJoinsTheSquadTeam) {
  // The squad has to exist before ConfigureAsLocalPlayer runs, since the expected team id comes
  // from it.
  engine::GameObject::Create(std::string(Lobby::SquadLobbyState::ObjectName))
      ->AddComponent<Lobby::SquadLobbyState>()
      ->SetSquad("squad-7", false);
  auto* me = Add("Me");
  me->ConfigureAsLocalPlayer("Me");
  EXPECT_EQ(me->TeamId(), "squad-7");
}

TEST_F(MatchParticipantTest, IsSameTeam) {
  auto* a = Add("A");
  auto* b = Add("B");
  auto* solo = Add("Solo");
  auto* bot1 = Add("Bot1");
  auto* bot2 = Add("Bot2");
  a->SetTeamId("sq");
  b->SetTeamId("sq");
  bot1->ConfigureAsBot("x");
  bot2->ConfigureAsBot("y");
  auto* upper = Add("Upper");
  upper->SetTeamId("SQ");
  auto* blank = Add("Blank");
  blank->SetTeamId("  ");
  // Both ids are the same two spaces, so plain text equality would say true; the blank check has
  // to win.
  auto* blank2 = Add("Blank2");
  blank2->SetTeamId("  ");

  EXPECT_TRUE(a->IsSameTeam(b));
  EXPECT_TRUE(b->IsSameTeam(a));
  EXPECT_FALSE(a->IsSameTeam(a));
  EXPECT_FALSE(a->IsSameTeam(nullptr));
  EXPECT_FALSE(a->IsSameTeam(upper));  // ordinal, case-sensitive
  EXPECT_FALSE(solo->IsSameTeam(a));
  EXPECT_FALSE(a->IsSameTeam(solo));
  EXPECT_FALSE(bot1->IsSameTeam(bot2));
  EXPECT_FALSE(blank->IsSameTeam(blank2));  // a blank team matches nobody
}

TEST_F(MatchParticipantTest, PlacementIsAtLeastOne) {
  auto* p = Add("A");
  p->SetPlacement(-3);
  EXPECT_EQ(p->Placement(), 1);
  p->SetPlacement(7);
  EXPECT_EQ(p->Placement(), 7);
}

// A disabled participant leaves the match and no longer reports its death; enabling it again joins once more.
TEST_F(MatchParticipantTest, EnableAndDisableJoinAndLeave) {
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
  // Auto start is off so that the match begins at the explicit StartMatch below, after three
  // participants have been added.
  manager->autoStart = false;
  auto* a = Add("A");
  Add("B");
  Add("C");
  manager->StartMatch();
  int eliminations = 0;
  manager->ParticipantEliminated.Add([&](MatchParticipant*, int) { ++eliminations; });

  a->SetEnabled(false);
  EXPECT_EQ(manager->TotalParticipants(), 2);
  // The damage kills A while it is disabled, so the count staying at 0 shows that disabling
  // dropped the death subscription.
  a->GetComponent<Player::PlayerVitals>()->ApplyDamage(100.0f);
  EXPECT_EQ(eliminations, 0);

  a->SetEnabled(true);
  // Enabling twice must not register twice: the total is 3, not 4. A rejoins dead, so only B and C
  // count as alive.
  a->SetEnabled(true);
  EXPECT_EQ(manager->TotalParticipants(), 3);
  EXPECT_EQ(manager->AliveCount(), 2);
}

}  // namespace
}  // namespace Zor::BattleRoyale
