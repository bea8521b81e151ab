/*
 * Checks which objects the fixups complete and that a second call changes nothing. Each test
 * builds a small scene from bare objects, calls Apply directly and then looks at the components on
 * the objects it created.
 */
#include "match/StarterRuntimeFixups.h"

#include <gtest/gtest.h>

#include "backend/MatchProgressReporter.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "match/SafeZoneDamageApplier.h"
#include "match/StarterInteractInput.h"
#include "player/PlayerDamageable.h"
#include "player/PlayerKnockState.h"
#include "player/StarterVehicleInput.h"

namespace Zor::Core {
namespace {

class StarterRuntimeFixupsTest : public engine::testing::EngineTest {
 protected:
  static engine::GameObject* Participant(const char* name, bool local) {
    auto* go = engine::GameObject::Create(name);
    go->AddComponent<BattleRoyale::MatchParticipant>()->isLocalPlayer = local;
    return go;
  }
};

TEST_F(StarterRuntimeFixupsTest, CompletesOnlyTheFirstLocalParticipant) {
  auto* bot = Participant("Bot", false);
  auto* first = Participant("First", true);
  // Also local, to show that the search stops at the first match; the test relies on First being
  // found before Second.
  auto* second = Participant("Second", true);
  StarterRuntimeFixups::Apply();
  EXPECT_EQ(bot->GetComponent<BattleRoyale::SafeZoneDamageApplier>(), nullptr);
  EXPECT_NE(first->GetComponent<Player::PlayerDamageable>(), nullptr);
  EXPECT_NE(first->GetComponent<Player::PlayerKnockState>(), nullptr);
  EXPECT_NE(first->GetComponent<BattleRoyale::SafeZoneDamageApplier>(), nullptr);
  EXPECT_NE(first->GetComponent<Vehicles::StarterVehicleInput>(), nullptr);
  EXPECT_NE(first->GetComponent<StarterInteractInput>(), nullptr);
  EXPECT_EQ(second->GetComponent<BattleRoyale::SafeZoneDamageApplier>(), nullptr);
  // The total is compared, so a duplicate of any type would show, including the types not looked
  // up above.
  const auto count = first->components().size();
  StarterRuntimeFixups::Apply();
  EXPECT_EQ(first->components().size(), count);  // nothing twice
}

TEST_F(StarterRuntimeFixupsTest, GivesTheManagersObjectAReporterOnlyThere) {
  // The reporter sits on an object of its own, where a scene-wide search would find it and leave
  // the manager without one.
  auto* elsewhere = engine::GameObject::Create("MatchProgressReporter");
  elsewhere->AddComponent<Backend::MatchProgressReporter>();
  auto* manager = engine::GameObject::Create("MatchManager");
  manager->AddComponent<BattleRoyale::MatchManager>();
  Participant("Player", true);
  StarterRuntimeFixups::Apply();
  EXPECT_NE(manager->GetComponent<Backend::MatchProgressReporter>(), nullptr);  // the other object is not looked at
  StarterRuntimeFixups::Apply();
  // A count is needed here, since GetComponent alone could not tell one reporter from two.
  EXPECT_EQ(manager->GetComponents<Backend::MatchProgressReporter>().size(), 1u);
}

TEST_F(StarterRuntimeFixupsTest, WithoutLocalParticipantNothingIsAdded) {
  // With a manager present, only the early return for want of a local participant can explain the
  // missing reporter.
  auto* manager = engine::GameObject::Create("MatchManager");
  manager->AddComponent<BattleRoyale::MatchManager>();
  Participant("Bot", false);
  StarterRuntimeFixups::Apply();
  EXPECT_EQ(manager->GetComponent<Backend::MatchProgressReporter>(), nullptr);
}

}  // namespace
}  // namespace Zor::Core
