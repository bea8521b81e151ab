#include "match/MatchManager.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {
namespace {

using ::testing::ElementsAre;
using Phase = MatchManager::MatchPhase;

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Waiting:
      return "Waiting";
    case Phase::Countdown:
      return "Countdown";
    case Phase::Active:
      return "Active";
    case Phase::Finished:
      return "Finished";
  }
  return "?";
}

std::string NameOf(const MatchParticipant* p) { return p ? p->gameObject()->name() : std::string("none"); }

/// Every manager event as one line, in the order raised.
struct EventLog {
  std::vector<std::string> lines;

  void Attach(MatchManager& m) {
    m.AliveCountChanged.Add([this](int n) { lines.push_back(fmt::format("Alive {}", n)); });
    m.ParticipantCountChanged.Add([this](int n) { lines.push_back(fmt::format("Total {}", n)); });
    m.CountdownChanged.Add([this](float s) { lines.push_back(fmt::format("Countdown {}", s)); });
    m.PhaseChanged.Add([this](Phase p) { lines.push_back(fmt::format("Phase {}", PhaseName(p))); });
    m.ParticipantEliminated.Add(
        [this](MatchParticipant* p, int place) { lines.push_back(fmt::format("Eliminated {} {}", NameOf(p), place)); });
    m.MatchWon.Add([this](MatchParticipant* p) { lines.push_back(fmt::format("Won {}", NameOf(p))); });
    m.NetworkWinnerDeclared.Add([this](std::string id) { lines.push_back(fmt::format("Winner '{}'", id)); });
  }
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class MatchManagerTest : public engine::testing::EngineTest {
 protected:
  MatchManager* CreateManager(bool autoStart = true, float countdown = 8.0f) {
    auto* go = engine::GameObject::Create("MatchManager");
    // Authored values are in place before the component wakes, as in a built scene.
    go->SetActive(false);
    auto* m = go->AddComponent<MatchManager>().get();
    m->autoStart = autoStart;
    m->preMatchCountdown = countdown;
    go->SetActive(true);
    return m;
  }
  MatchParticipant* AddParticipant(const std::string& name) {
    return engine::GameObject::Create(name)->AddComponent<MatchParticipant>().get();
  }
  static void Kill(MatchParticipant* p) { p->GetComponent<Player::PlayerVitals>()->ApplyDamage(1000.0f); }
};

TEST_F(MatchManagerTest, ShouldFinishLocalMatchRule) {
  struct Case {
    Phase phase;
    bool network;
    int alive;
    bool expected;
  };
  const Case cases[] = {
      {Phase::Active, false, 1, true},    {Phase::Active, false, 0, true},     {Phase::Active, false, 2, false},
      {Phase::Active, true, 1, false},    {Phase::Countdown, false, 1, false}, {Phase::Waiting, false, 0, false},
      {Phase::Finished, false, 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchManager::ShouldFinishLocalMatch(c.phase, c.network, c.alive), c.expected)
        << PhaseName(c.phase) << " network=" << c.network << " alive=" << c.alive;
  }
}

// One participant waits; the second starts the 8 s countdown, which runs on scaled time and starts the match with
// the recount before PhaseChanged(Active).
TEST_F(MatchManagerTest, OfflineCountdownStartsWithTwoAndActivatesAfterEightSeconds) {
  auto* manager = CreateManager();
  EventLog log;
  log.Attach(*manager);

  AddParticipant("A");
  EXPECT_THAT(log.Take(), ElementsAre("Alive 1", "Total 1"));
  EXPECT_EQ(manager->Phase(), Phase::Waiting);

  AddParticipant("B");
  EXPECT_THAT(log.Take(), ElementsAre("Alive 2", "Total 2", "Phase Countdown", "Countdown 8"));

  // First frame: the participants' Start registers again (a recount, no duplicate), then the countdown ticks.
  Step(0.25f);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 2", "Total 2", "Alive 2", "Total 2", "Countdown 7.75"));
  EXPECT_EQ(manager->TotalParticipants(), 2);

  for (int i = 0; i < 30; ++i) Step(0.25f);
  EXPECT_FLOAT_EQ(manager->CountdownRemaining(), 0.25f);
  EXPECT_FALSE(manager->MatchStarted());
  log.Take();

  Step(0.25f);
  EXPECT_THAT(log.Take(), ElementsAre("Countdown 0", "Alive 2", "Total 2", "Phase Active"));
  EXPECT_TRUE(manager->MatchStarted());
  EXPECT_FALSE(manager->MatchEnded());
  EXPECT_EQ(manager->CountdownRemaining(), 0.0f);

  // The countdown does not run again once Active.
  Step(0.25f);
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(MatchManagerTest, ZeroCountdownWithOneAliveStartsAndFinishesInOneCall) {
  auto* manager = CreateManager(/*autoStart=*/false, /*countdown=*/0.0f);
  manager->minimumParticipantsToStart = 1;
  AddParticipant("A");
  EventLog log;
  log.Attach(*manager);

  manager->BeginCountdown();
  EXPECT_THAT(log.Take(), ElementsAre("Phase Countdown", "Countdown 0", "Alive 1", "Total 1", "Phase Active",
                                      "Phase Finished", "Won A"));
  EXPECT_EQ(manager->Phase(), Phase::Finished);
  EXPECT_EQ(engine::FindObjectOfType<MatchParticipant>()->Placement(), 1);
}

TEST_F(MatchManagerTest, StartWithNobodyAliveFinishesWithoutWinner) {
  auto* manager = CreateManager(/*autoStart=*/false);
  auto* a = AddParticipant("A");
  auto* b = AddParticipant("B");
  Kill(a);
  Kill(b);  // deaths while Waiting: no placement, no event
  EventLog log;
  log.Attach(*manager);

  manager->StartMatch();
  EXPECT_THAT(log.Take(), ElementsAre("Alive 0", "Total 2", "Phase Active", "Phase Finished", "Won none"));
  EXPECT_EQ(a->Placement(), 0);
  EXPECT_EQ(b->Placement(), 0);
}

TEST_F(MatchManagerTest, DeathDuringCountdownIsNotAnElimination) {
  auto* manager = CreateManager();
  auto* a = AddParticipant("A");
  AddParticipant("B");
  AddParticipant("C");
  ASSERT_EQ(manager->Phase(), Phase::Countdown);
  EventLog log;
  log.Attach(*manager);

  Kill(a);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(a->Placement(), 0);

  manager->StartMatch();
  EXPECT_THAT(log.Take(), ElementsAre("Alive 2", "Total 3", "Phase Active"));
}

// Ten participants: deaths place them 10, 9, ... 2; the survivor is placed 1st and passed to MatchWon after the last
// elimination; a death after the end is ignored.
TEST_F(MatchManagerTest, TenParticipantsArePlacedInDeathOrderAndTheSurvivorWins) {
  auto* manager = CreateManager(/*autoStart=*/false);
  std::vector<MatchParticipant*> players;
  for (int i = 0; i < 10; ++i) players.push_back(AddParticipant(fmt::format("P{}", i)));
  manager->StartMatch();
  EventLog log;
  log.Attach(*manager);

  for (int i = 0; i < 8; ++i) {
    Kill(players[i]);
    EXPECT_THAT(log.Take(),
                ElementsAre(fmt::format("Alive {}", 9 - i), "Total 10", fmt::format("Eliminated P{} {}", i, 10 - i)));
    EXPECT_EQ(players[i]->Placement(), 10 - i);
  }
  Kill(players[8]);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 1", "Total 10", "Eliminated P8 2", "Phase Finished", "Won P9"));
  EXPECT_EQ(players[8]->Placement(), 2);
  EXPECT_EQ(players[9]->Placement(), 1);
  EXPECT_TRUE(manager->MatchEnded());

  Kill(players[9]);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(players[9]->Placement(), 1);
}

// A participant that leaves an Active offline match ends it without an elimination, whether disabled or destroyed.
TEST_F(MatchManagerTest, LeavingTheMatchCanEndItWithoutElimination) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "disabled");
    auto* manager = CreateManager(/*autoStart=*/false);
    auto* a = AddParticipant("A");
    auto* b = AddParticipant("B");
    AddParticipant("C");
    Step();  // the participants' first frame
    manager->StartMatch();
    Kill(a);
    EventLog log;
    log.Attach(*manager);

    if (destroy) {
      engine::Destroy(b->gameObject());
      Step();
    } else {
      b->SetEnabled(false);
    }
    EXPECT_THAT(log.Take(), ElementsAre("Alive 1", "Total 2", "Phase Finished", "Won C"));
    engine::DestroyImmediate(manager->gameObject());
    for (auto* p : engine::FindObjectsOfType<MatchParticipant>()) engine::DestroyImmediate(p->gameObject());
  }
}

// Participants registered before any manager are counted at its creation; its first frame begins the countdown.
TEST_F(MatchManagerTest, ManagerCreatedAfterParticipantsCountsThem) {
  AddParticipant("A");
  AddParticipant("B");
  EXPECT_FALSE(MatchManager::Instance());
  auto* manager = CreateManager();
  EXPECT_EQ(manager->AliveCount(), 2);
  EXPECT_EQ(manager->TotalParticipants(), 2);
  EXPECT_EQ(manager->Phase(), Phase::Waiting);
  Step(0.25f);
  EXPECT_EQ(manager->Phase(), Phase::Countdown);
}

// The newest manager takes over: a warning, the static operations address only it, and destroying the active
// manager empties the shared set (destroying an older one does not).
TEST_F(MatchManagerTest, SecondManagerTakesOver) {
  auto* first = CreateManager();
  AddParticipant("A");
  EXPECT_FALSE(log().Contains("Multiple MatchManager instances detected."));

  auto* second = CreateManager();
  EXPECT_TRUE(log().Contains("Multiple MatchManager instances detected. The newest instance will become active.",
                             engine::LogType::Warning));
  EXPECT_EQ(MatchManager::Instance().get(), second);
  EXPECT_EQ(second->TotalParticipants(), 1);

  AddParticipant("B");
  EXPECT_EQ(second->Phase(), Phase::Countdown);
  EXPECT_EQ(first->Phase(), Phase::Waiting);
  EXPECT_EQ(first->TotalParticipants(), 1);

  engine::DestroyImmediate(first->gameObject());
  EXPECT_EQ(MatchManager::Instance().get(), second);
  auto* third = CreateManager();
  EXPECT_EQ(third->TotalParticipants(), 2);
  engine::DestroyImmediate(third->gameObject());
  EXPECT_FALSE(MatchManager::Instance());

  // The set was emptied with the active manager: a new manager counts nobody until participants register again.
  auto* fourth = CreateManager();
  EXPECT_EQ(fourth->TotalParticipants(), 0);
}

// Online with the world clock: the relay's clock drives the countdown and the start, its states drive the counts
// and the end; deaths are placed by the relay's alive count and no MatchWon is raised.
TEST_F(MatchManagerTest, NetworkAuthoritativeFollowsRelayClockAndState) {
  auto* manager = CreateManager(/*autoStart=*/false);
  auto* a = AddParticipant("A");
  AddParticipant("B");
  EventLog log;
  log.Attach(*manager);

  manager->ApplyAuthoritativeClock(2.0f, 8.0f);
  EXPECT_TRUE(manager->NetworkAuthoritative());
  EXPECT_THAT(log.Take(), ElementsAre("Phase Countdown", "Countdown 6"));
  manager->ApplyAuthoritativeClock(-5.0f, 8.0f);  // negative elapsed counts as 0
  EXPECT_THAT(log.Take(), ElementsAre("Countdown 8"));

  // The offline frame countdown does not run in this mode, and registrations do not recount.
  Step(0.25f);
  AddParticipant("C");
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(manager->CountdownRemaining(), 8.0f);

  manager->ApplyAuthoritativeClock(8.5f, 8.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Countdown 0", "Phase Active"));
  manager->ApplyAuthoritativeClock(9.0f, 8.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Countdown 0"));

  // With the clock seen, a state that is not finished never changes the phase.
  manager->ApplyAuthoritativeState(5, 10, "", false);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 5", "Total 10"));
  manager->ApplyAuthoritativeState(-3, -1, "", false);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 0", "Total 0"));
  manager->ApplyAuthoritativeState(4, 2, "", false);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 4", "Total 4"));

  Kill(a);
  EXPECT_THAT(log.Take(), ElementsAre("Eliminated A 4"));
  EXPECT_EQ(a->Placement(), 4);

  manager->ApplyAuthoritativeState(1, 10, "user-1", true);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 1", "Total 10", "Phase Finished", "Winner 'user-1'"));
  EXPECT_EQ(manager->AuthoritativeWinnerId(), "user-1");
  manager->ApplyAuthoritativeState(1, 10, "user-1", true);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 1", "Total 10"));
  manager->ApplyAuthoritativeState(1, 10, "user-2", true);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 1", "Total 10", "Phase Finished", "Winner 'user-2'"));

  // A clock with time left takes even a finished match back to the countdown.
  manager->ApplyAuthoritativeClock(1.0f, 8.0f);
  EXPECT_THAT(log.Take(), ElementsAre("Phase Countdown", "Countdown 7"));
}

// Online without the world clock: the first relay state starts the match at once.
TEST_F(MatchManagerTest, RelayStateWithoutClockStartsTheMatch) {
  auto* manager = CreateManager(/*autoStart=*/false);
  EventLog log;
  log.Attach(*manager);
  manager->ApplyAuthoritativeState(3, 3, "", false);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 3", "Total 3", "Phase Active"));
  EXPECT_TRUE(manager->NetworkAuthoritative());
  manager->ApplyAuthoritativeState(2, 3, "", false);
  EXPECT_THAT(log.Take(), ElementsAre("Alive 2", "Total 3"));
}

// Switching off (relay lost) restarts an interrupted match offline with a fresh countdown; switching on turns a
// finished offline match back to Active for the relay to take over.
TEST_F(MatchManagerTest, SwitchingModes) {
  auto* manager = CreateManager();
  auto* a = AddParticipant("A");
  AddParticipant("B");
  manager->SetNetworkAuthoritative(true);
  manager->ApplyAuthoritativeClock(20.0f, 8.0f);
  EventLog log;
  log.Attach(*manager);

  manager->SetNetworkAuthoritative(true);  // unchanged: nothing
  EXPECT_TRUE(log.Take().empty());
  manager->SetNetworkAuthoritative(false);
  EXPECT_THAT(log.Take(),
              ElementsAre("Phase Waiting", "Countdown 0", "Alive 2", "Total 2", "Phase Countdown", "Countdown 8"));
  EXPECT_FALSE(manager->NetworkAuthoritative());

  manager->StartMatch();
  Kill(a);
  ASSERT_EQ(manager->Phase(), Phase::Finished);
  log.Take();
  manager->SetNetworkAuthoritative(true);
  EXPECT_THAT(log.Take(), ElementsAre("Phase Active"));
  EXPECT_EQ(manager->AuthoritativeWinnerId(), "");
}

}  // namespace
}  // namespace Zor::BattleRoyale
