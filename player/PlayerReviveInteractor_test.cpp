/*
 * Tests the revive flow together with vitals, knock state and participants, driven frame by frame.
 * The fixture knocks the player at the origin and puts the reviver 2 m away on the same team; the
 * tests then try to start a revive, hold or let go, and compare the events collected in one list.
 * That list takes lines from both the reviver and the target, so their relative order is checked
 * too. Progress goes to lastProgress instead, as it is raised on each counted frame.
 */
#include "player/PlayerReviveInteractor.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/SquadLobbyState.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchParticipant.h"
#include "player/PlayerKnockState.h"
#include "player/PlayerVitals.h"

namespace Zor::Player {
namespace {

using BattleRoyale::MatchParticipant;
using ::testing::ElementsAre;

class PlayerReviveInteractorTest : public engine::testing::EngineTest {
 protected:
  // The squad is set before the participants are created and the mate gets the same id, which
  // makes the two team mates.
  void SetUp() override {
    EngineTest::SetUp();
    engine::GameObject::Create(std::string(Lobby::SquadLobbyState::ObjectName))
        ->AddComponent<Lobby::SquadLobbyState>()
        ->SetSquad("sq-1", true);
    // The knocked local player at the origin, a team mate 2 m away.
    auto* downed = engine::GameObject::Create("Me");
    downed->AddComponent<MatchParticipant>()->ConfigureAsLocalPlayer("Me");
    target = downed->AddComponent<PlayerKnockState>().get();
    targetVitals = downed->GetComponent<PlayerVitals>();
    auto* mateObject = engine::GameObject::Create("Mate");
    mateObject->transform()->SetPosition(engine::Vector3(2, 0, 0));
    mate = mateObject->AddComponent<MatchParticipant>().get();
    mate->SetTeamId("sq-1");
    reviver = mateObject->AddComponent<PlayerReviveInteractor>().get();
    reviver->ReviveStarted.Add(
        [this](PlayerKnockState* t) { events.push_back(t == target ? "Started" : "Started other"); });
    reviver->ReviveCancelled.Add([this] { events.push_back("Cancelled"); });
    reviver->ReviveCompleted.Add([this] { events.push_back("Completed"); });
    reviver->ReviveProgress.Add([this](float p) { lastProgress = p; });
    target->Revived.Add([this] { events.push_back("Revived"); });
    Step(0.25f);  // Start pass
    // Health 100 without armour minus 500 is lethal, so the vitals ask the knock state, which
    // takes the player down instead of letting it die.
    targetVitals->ApplyDamage(500.0f);
    ASSERT_TRUE(target->IsKnocked());
  }
  // Sets the hold before the step, so Update already sees it in that frame. With the default 0.25
  // s, four frames make one second of progress.
  void Hold(int frames, float dt = 0.25f) {
    for (int i = 0; i < frames; ++i) {
      reviver->SetHeld(true);
      Step(dt);
    }
  }
  // Hands over the events so far and empties the list, so the next check sees only new ones.
  std::vector<std::string> Take() { return std::exchange(events, {}); }

  PlayerKnockState* target = nullptr;
  PlayerVitals* targetVitals = nullptr;
  MatchParticipant* mate = nullptr;
  PlayerReviveInteractor* reviver = nullptr;
  std::vector<std::string> events;
  float lastProgress = -1.0f;
};

// Holding for the full 6 s revives the target to 30 health.
TEST_F(PlayerReviveInteractorTest, HoldingSixSecondsRevives) {
  EXPECT_TRUE(reviver->HasReviveTargetInRange());
  ASSERT_TRUE(reviver->TryStartNearest());
  EXPECT_THAT(Take(), ElementsAre("Started"));
  EXPECT_TRUE(reviver->IsReviving());
  EXPECT_EQ(reviver->Target(), target);
  EXPECT_TRUE(reviver->TryStartNearest());  // already under way
  EXPECT_TRUE(Take().empty());

  // 23 frames give 5.75 s, one short of the 6 s. 0.25 is exact in binary, so the 24th frame
  // reaches 6 without rounding error.
  Hold(23);
  EXPECT_FLOAT_EQ(reviver->Progress01(), 5.75f / 6.0f);
  EXPECT_FLOAT_EQ(lastProgress, 5.75f / 6.0f);
  EXPECT_TRUE(target->IsKnocked());

  Hold(1);
  // The target's Revived comes from within Revive, before Update raises ReviveCompleted.
  EXPECT_THAT(Take(), ElementsAre("Revived", "Completed"));
  EXPECT_FLOAT_EQ(lastProgress, 1.0f);
  EXPECT_FALSE(target->IsKnocked());
  EXPECT_FLOAT_EQ(targetVitals->Health(), 30.0f);
  EXPECT_FALSE(reviver->IsReviving());
  EXPECT_FLOAT_EQ(reviver->Progress01(), 0.0f);
  EXPECT_FALSE(reviver->HasReviveTargetInRange());
}

TEST_F(PlayerReviveInteractorTest, ReviveHealthIsCappedByMaximumHealth) {
  // MaxHealth reads this field on each call, so lowering it after the knock still counts: the
  // usual 30 health becomes 20.
  targetVitals->maxHealth = 20.0f;
  ASSERT_TRUE(reviver->TryStartNearest());
  Hold(24);
  EXPECT_FLOAT_EQ(targetVitals->Health(), 20.0f);
}

TEST_F(PlayerReviveInteractorTest, ReleasingAt5Point9CancelsTheRevive) {
  ASSERT_TRUE(reviver->TryStartNearest());
  Take();
  Hold(59, 0.1f);
  EXPECT_TRUE(target->IsKnocked());
  // Releasing cancels inside SetHeld, without waiting for Update; the step below shows that no
  // second event follows.
  reviver->SetHeld(false);
  EXPECT_THAT(Take(), ElementsAre("Cancelled"));
  EXPECT_FALSE(reviver->IsReviving());
  EXPECT_TRUE(target->IsKnocked());
  Step(0.25f);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PlayerReviveInteractorTest, NotHoldingCancelsOnTheNextFrame) {
  ASSERT_TRUE(reviver->TryStartNearest());
  Take();
  // SetHeld was not called, so the hold flag still has its initial false and the first Update
  // cancels.
  Step(0.25f);
  EXPECT_THAT(Take(), ElementsAre("Cancelled"));
}

// The reviver may move up to 0.55 m from where it started; the target must stay within 2.4 m.
TEST_F(PlayerReviveInteractorTest, MovingAwayCancels) {
  struct Row {
    const char* name;
    engine::Vector3 reviverAt;
    engine::Vector3 targetAt;
    bool cancelled;
  };
  // With the reviver 0.6 m to the side the target is still about 2.09 m away, so that row cancels
  // on movement alone. In the last row the reviver stands still and only the range is broken.
  const Row rows[] = {
      {"reviver moves 0.5 m", {2, 0, 0.5f}, {0, 0, 0}, false},
      {"reviver moves 0.6 m", {2, 0, 0.6f}, {0, 0, 0}, true},
      {"target still at 2.4 m", {2, 0, 0}, {-0.4f, 0, 0}, false},
      {"target moves to 2.5 m", {2, 0, 0}, {-0.5f, 0, 0}, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Both go back to their places before the start, as TryStartNearest takes the current position
    // as the point movement is measured from.
    reviver->transform()->SetPosition(engine::Vector3(2, 0, 0));
    target->transform()->SetPosition(engine::Vector3(0, 0, 0));
    ASSERT_TRUE(reviver->TryStartNearest());
    Hold(4);
    Take();
    reviver->transform()->SetPosition(r.reviverAt);
    target->transform()->SetPosition(r.targetAt);
    Hold(1);
    EXPECT_EQ(reviver->IsReviving(), !r.cancelled);
    EXPECT_EQ(Take(), r.cancelled ? std::vector<std::string>{"Cancelled"} : std::vector<std::string>{});
    // Ends the revive in the rows that kept it, or the next TryStartNearest would return true for
    // the old one.
    reviver->SetHeld(false);
    Take();
  }
}

TEST_F(PlayerReviveInteractorTest, TargetOnAnotherTeamIsNotFound) {
  mate->SetTeamId("sq-2");
  EXPECT_FALSE(reviver->HasReviveTargetInRange());
  EXPECT_FALSE(reviver->TryStartNearest());
  EXPECT_TRUE(Take().empty());
  mate->SetTeamId("sq-1");
  // The team matches again, so 2.5 m against a range of 2.4 m is the only reason left to refuse.
  reviver->transform()->SetPosition(engine::Vector3(2.5f, 0, 0));
  EXPECT_FALSE(reviver->HasReviveTargetInRange());
}

TEST_F(PlayerReviveInteractorTest, TargetThatBleedsOutDuringTheReviveCancelsIt) {
  ASSERT_TRUE(reviver->TryStartNearest());
  Hold(2);
  Take();
  targetVitals->ApplyDamage(500.0f);  // the bleed-out ends at once
  ASSERT_FALSE(targetVitals->IsAlive());
  Hold(1);
  EXPECT_THAT(Take(), ElementsAre("Cancelled"));
  EXPECT_FALSE(reviver->IsReviving());
}

// The nearest target wins; at equal distance the one met later in the scan.
TEST_F(PlayerReviveInteractorTest, NearestTargetAndTies) {
  auto makeKnocked = [](const char* name, engine::Vector3 at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* knock = go->AddComponent<PlayerKnockState>().get();
    // No team is set up for these players, so the squad rule is turned off to make them revivable.
    knock->squadOnly = false;
    go->GetComponent<PlayerVitals>()->ApplyDamage(500.0f);
    return knock;
  };
  // The local player is 2 m away; these two are 1 m away, the later one wins the tie.
  makeKnocked("Left", engine::Vector3(1, 0, 0));
  auto* right = makeKnocked("Right", engine::Vector3(3, 0, 0));
  ASSERT_TRUE(reviver->TryStartNearest());
  EXPECT_EQ(reviver->Target(), right);
  // Drops the current target first; while one is set, TryStartNearest returns at once without a
  // new search.
  reviver->SetHeld(false);

  auto* nearest = makeKnocked("Near", engine::Vector3(2, 0, 0.5f));
  ASSERT_TRUE(reviver->TryStartNearest());
  EXPECT_EQ(reviver->Target(), nearest);
}

}  // namespace
}  // namespace Zor::Player
