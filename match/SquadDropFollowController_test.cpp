/*
 * Runs the follow controller on small squads built in the scene: who may be followed, the shared
 * jump, the steering and the end of a follow. Each test steps the engine by short frames so that
 * LateUpdate does the work, then reads the passenger and parachute states.
 */
#include "match/SquadDropFollowController.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"

namespace Zor::BattleRoyale {
namespace {

class SquadDropFollowTest : public engine::testing::EngineTest {
 protected:
  // Without `passenger` the member gets no DropPlanePassenger, which is the one thing Follow then
  // has to refuse.
  MatchParticipant* Member(const char* name, const char* team, const engine::Vector3& at, bool passenger = true) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* participant = go->AddComponent<MatchParticipant>().get();
    participant->SetTeamId(team);
    go->AddComponent<ParachuteController>();
    if (passenger) go->AddComponent<DropPlanePassenger>();
    return participant;
  }
  /// Boards both passengers on one cabin of a plane that keeps flying.
  void BoardAll(std::initializer_list<MatchParticipant*> members) {
    auto* planeObject = engine::GameObject::Create("Plane");
    auto* plane = planeObject->AddComponent<DropPlaneController>().get();
    auto* a = engine::GameObject::Create("A");
    auto* b = engine::GameObject::Create("B");
    a->transform()->SetPosition({0, 200, 0});
    b->transform()->SetPosition({0, 200, 5000});
    // The route is 5000 units long with a duration of 600, so a few steps of 0.02 cover almost
    // none of it.
    plane->ConfigureRouteDuration(a->transform(), b->transform(), 600.0f, true);
    auto* cabin = engine::GameObject::Create("Cabin", planeObject->transform());
    // Needs members created with a passenger component, as its pointer is used unchecked.
    for (auto* m : members) m->GetComponent<DropPlanePassenger>()->Configure(plane, cabin->transform());
  }
};

TEST_F(SquadDropFollowTest, FollowAcceptsOnlyAnotherTeammateWithASeat) {
  MatchParticipant* me = Member("Me", "squad", {0, 0, 0});
  MatchParticipant* mate = Member("Mate", "squad", {5, 0, 0});
  MatchParticipant* enemy = Member("Enemy", "other", {5, 0, 0});
  MatchParticipant* seatless = Member("Seatless", "squad", {5, 0, 0}, false);
  auto* follow = me->gameObject()->AddComponent<SquadDropFollowController>().get();
  // Each refused call meets a different check: null, self, team, seat. The enemy has a seat and
  // the seatless member shares the team, so only the intended check can refuse them.
  EXPECT_FALSE(follow->Follow(nullptr));
  EXPECT_FALSE(follow->Follow(me));
  EXPECT_FALSE(follow->Follow(enemy));
  EXPECT_FALSE(follow->Follow(seatless));
  EXPECT_FALSE(follow->IsFollowing());
  EXPECT_FLOAT_EQ(follow->HorizontalDistanceToTarget(), 0.0f);
  EXPECT_TRUE(follow->Follow(mate));
  EXPECT_EQ(follow->Target(), mate);
  EXPECT_FLOAT_EQ(follow->HorizontalDistanceToTarget(), 5.0f);
}

TEST_F(SquadDropFollowTest, FollowerJumpsWithTheTeammateAndSteersTowardsIt) {
  MatchParticipant* me = Member("Me", "squad", {0, 0, 0});
  MatchParticipant* mate = Member("Mate", "squad", {0, 0, 0});
  BoardAll({me, mate});
  auto* follow = me->gameObject()->AddComponent<SquadDropFollowController>().get();
  ASSERT_TRUE(follow->Follow(mate));
  Step(0.02f);
  EXPECT_TRUE(me->GetComponent<DropPlanePassenger>()->IsAboard());  // waits aboard until the teammate jumps

  mate->GetComponent<DropPlanePassenger>()->Jump();
  Step(0.02f);
  auto* myChute = me->GetComponent<ParachuteController>();
  EXPECT_TRUE(me->GetComponent<DropPlanePassenger>()->HasJumped());  // in the frame the teammate's jump shows
  EXPECT_TRUE(myChute->IsActive());

  // Straight to the follower's right, the direction's dot product is 1 with right and 0 with
  // forward, so the steering should be (1, 0).
  mate->transform()->SetPosition(me->transform()->position() + me->transform()->right() * 20.0f);
  Step(0.02f);
  EXPECT_NEAR(myChute->SteerInput().x, 1.0f, 1e-4f);
  EXPECT_NEAR(myChute->SteerInput().y, 0.0f, 1e-4f);

  // 2 units lie inside the default stop distance of 2.5, since 4 is below 6.25.
  mate->transform()->SetPosition(me->transform()->position() + me->transform()->forward() * 2.0f);
  Step(0.02f);
  EXPECT_EQ(myChute->SteerInput(), engine::Vector2::zero());  // within the stop distance
}

TEST_F(SquadDropFollowTest, FollowEndsWhenTheTeammateDiesOrOnCancel) {
  MatchParticipant* me = Member("Me", "squad", {0, 0, 0});
  MatchParticipant* mate = Member("Mate", "squad", {30, 0, 0});
  auto* follow = me->gameObject()->AddComponent<SquadDropFollowController>().get();
  ASSERT_TRUE(follow->Follow(mate));
  auto* chute = me->GetComponent<ParachuteController>();
  // Starts the parachute without a plane, so only the steering part of LateUpdate is at work; the
  // mate is 30 units away, well outside the stop distance.
  chute->BeginDrop();
  Step(0.02f);
  EXPECT_NE(chute->SteerInput(), engine::Vector2::zero());
  follow->CancelFollow();
  EXPECT_FALSE(follow->IsFollowing());
  EXPECT_EQ(chute->SteerInput(), engine::Vector2::zero());

  ASSERT_TRUE(follow->Follow(mate));
  // Member adds no PlayerVitals itself, so this relies on the mate's object carrying one already.
  mate->GetComponent<Player::PlayerVitals>()->ForceKill();
  Step(0.02f);
  EXPECT_FALSE(follow->IsFollowing());
  // Set after the follow has ended: a controller that kept cancelling would zero this value in the
  // next step.
  chute->SetSteer({0.5f, 0.5f});  // steering by other controls stays once no follow is set
  Step(0.02f);
  EXPECT_EQ(chute->SteerInput(), engine::Vector2(0.5f, 0.5f));
}

}  // namespace
}  // namespace Zor::BattleRoyale
