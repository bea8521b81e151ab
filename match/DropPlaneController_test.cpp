/*
 * Steps a simulated engine to check the plane's route on both of its clocks, and a passenger's
 * ride from boarding through the jump to the landing. The fixture's MakePlane leaves the new
 * plane's cabin in a shared pointer that the passenger tests pass on, so the plane has to be made
 * before the passenger is set up. Finishes and starts are counted by listeners that a plane gets
 * only after its route has begun. The online tests add a match room, and in one case a signed-in
 * session, because the jump is held back only when both exist.
 */
#include "match/DropPlaneController.h"

#include <gtest/gtest.h>

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"
#include "match/DropPhaseCoordinator.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchManager.h"
#include "match/MatchParticipant.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::BattleRoyale {
namespace {

class DropPlaneTest : public engine::testing::EngineTest {
 protected:
  engine::Transform* Point(const char* name, const engine::Vector3& at) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go->transform();
  }
  // The default ends differ by (142, 0, 72), a route of about 159.2 m. The route begins inside
  // ConfigureRouteDuration, before the listeners are added, so `started` misses that first start
  // and counts only later ones.
  DropPlaneController* MakePlane(float seconds, engine::Vector3 from = {-112, 145, -96},
                                 engine::Vector3 to = {30, 145, -24}) {
    auto* go = engine::GameObject::Create("Plane");
    cabin = engine::GameObject::Create("CabinAnchor", go->transform())->transform();
    // The cabin rides 1.5 m behind the plane's origin, an offset that shows up in the passenger's
    // position after the jump.
    cabin->SetLocalPosition({0, 0, -1.5f});
    auto* plane = go->AddComponent<DropPlaneController>().get();
    plane->ConfigureRouteDuration(Point("Start", from), Point("End", to), seconds, true);
    plane->RouteFinished.Add([this] { ++finished; });
    plane->RouteStarted.Add([this] { ++started; });
    return plane;
  }
  // The motor and parachute sit on the passenger's own object, because that is where it looks for
  // them when it is configured or boards.
  DropPlanePassenger* MakePassenger(const engine::Vector3& at = {0, 1, 0}) {
    auto* go = engine::GameObject::Create("Player");
    go->transform()->SetPosition(at);
    go->AddComponent<Player::ThirdPersonMotor>();
    go->AddComponent<ParachuteController>();
    return go->AddComponent<DropPlanePassenger>().get();
  }
  // Jump checks the match phase only with a session and a match together, so both are set here.
  void GoOnline() {
    engine::GameObject::Create("MatchRoomState")
        ->AddComponent<Backend::MatchRoomState>()
        ->SetMatch("m", "solo", "eu", 10, 2);
    Backend::SupabaseSession::Save("access", "refresh", "user-1");
  }
  engine::Transform* cabin = nullptr;
  int finished = 0;
  int started = 0;
};

TEST_F(DropPlaneTest, RouteDurationSetsTheSpeed) {
  DropPlaneController* plane = MakePlane(36.0f);
  EXPECT_NEAR(plane->speed, 159.2f / 36.0f, 0.01f);  // about 4.42 m/s over 159.2 m
  EXPECT_NEAR(plane->EstimatedRouteDuration(), 36.0f, 1e-3f);
  EXPECT_TRUE(plane->IsFlying());
  EXPECT_EQ(plane->transform()->position(), engine::Vector3(-112, 145, -96));

  // Two seconds are raised to five, which needs about 159.2 / 5 = 31.8 m/s.
  DropPlaneController* shortRoute = MakePlane(2.0f);
  EXPECT_NEAR(shortRoute->EstimatedRouteDuration(), 5.0f, 1e-3f);  // at least 5 s
}

TEST_F(DropPlaneTest, FliesOnTheRealClockAndFinishesOnce) {
  DropPlaneController* plane = MakePlane(36.0f);
  RunFor(18.0, 0.1f);
  // 18 of 36 s is half the route, so x = -112 + 0.5 x 142 = -41.
  EXPECT_NEAR(plane->RouteProgress(), 0.5f, 0.01f);
  EXPECT_NEAR(plane->transform()->position().x, -41.0f, 1.0f);
  // A dot product of 1 between unit vectors means the nose points along the route.
  EXPECT_NEAR(engine::Vector3::Dot(plane->transform()->forward(), engine::Vector3(142, 0, 72).normalized()), 1.0f,
              1e-4f);
  engine::Time::SetTimeScale(0.0f);  // the route runs on real time, not game time
  // 18 + 18.1 = 36.1 s, just past the 36 s route, so progress must stop at 1 and the plane exactly
  // at the end.
  RunFor(18.1, 0.1f);
  engine::Time::SetTimeScale(1.0f);
  EXPECT_FALSE(plane->IsFlying());
  EXPECT_FLOAT_EQ(plane->RouteProgress(), 1.0f);
  EXPECT_EQ(plane->transform()->position(), engine::Vector3(30, 145, -24));
  // Further frames after the end must not raise the finish again.
  RunFor(1.0, 0.1f);
  EXPECT_EQ(finished, 1);
}

TEST_F(DropPlaneTest, RouteWithBothEndsTogetherKeepsSpeed8AndFinishesAtOnce) {
  DropPlaneController* plane = MakePlane(36.0f, {5, 100, 5}, {5, 100, 5});
  EXPECT_FLOAT_EQ(plane->speed, 8.0f);
  // The route has no length, so the first frame completes it. The finish comes in this step and
  // not during the setup, which is why the listener counts it.
  Step();
  EXPECT_FALSE(plane->IsFlying());
  EXPECT_EQ(finished, 1);
}

TEST_F(DropPlaneTest, RelayClockPlacesThePlaneFromElapsedTime) {
  DropPlaneController* plane = MakePlane(36.0f);
  plane->ApplyAuthoritativeElapsed(0.0f);
  EXPECT_TRUE(plane->IsFlying());
  EXPECT_EQ(plane->transform()->position(), engine::Vector3(-112, 145, -96));
  // 9 of 36 s gives progress 0.25.
  plane->ApplyAuthoritativeElapsed(9.0f);
  EXPECT_NEAR(plane->RouteProgress(), 0.25f, 1e-4f);
  RunFor(40.0, 0.1f);  // the local clock no longer moves it
  EXPECT_NEAR(plane->RouteProgress(), 0.25f, 1e-4f);
  // Both times lie beyond 36 s, but only the first ends the flight, so the finish is counted once.
  plane->ApplyAuthoritativeElapsed(36.5f);
  plane->ApplyAuthoritativeElapsed(50.0f);
  EXPECT_FALSE(plane->IsFlying());
  EXPECT_EQ(plane->transform()->position(), engine::Vector3(30, 145, -24));
  EXPECT_EQ(finished, 1);
  plane->ApplyAuthoritativeElapsed(1.0f);  // time went back: flying again
  EXPECT_TRUE(plane->IsFlying());
  // The start inside MakePlane came before the listener was added, so the one counted here was
  // raised under the relay's clock.
  EXPECT_EQ(started, 1);
}

TEST_F(DropPlaneTest, PassengerBoardsJumpsAtRouteEndAndLands) {
  auto* ground = engine::GameObject::Create("Ground");
  ground->AddComponent<engine::BoxCollider>()->SetSize({400, 1, 400});
  ground->transform()->SetPosition({0, -0.5f, 0});
  // 20 m along z in 5 s, with the plane already flying when the passenger is configured below, so
  // Configure boards at once.
  DropPlaneController* plane = MakePlane(5.0f, {0, 30, 0}, {0, 30, 20});
  DropPlanePassenger* passenger = MakePassenger();
  auto* motor = passenger->GetComponent<Player::ThirdPersonMotor>();
  auto* parachute = passenger->GetComponent<ParachuteController>();

  passenger->Configure(plane, cabin);
  EXPECT_TRUE(passenger->IsAboard());
  EXPECT_EQ(passenger->transform()->parent(), cabin);
  EXPECT_EQ(passenger->transform()->localPosition(), engine::Vector3::zero());
  EXPECT_FALSE(motor->enabled());

  RunFor(5.0, 0.1f);
  ASSERT_FALSE(plane->IsFlying());
  EXPECT_FALSE(passenger->IsAboard());  // jumped in the frame the route ended
  EXPECT_TRUE(passenger->HasJumped());
  EXPECT_EQ(passenger->transform()->parent(), nullptr);
  // The plane stops at z = 20 and the cabin hangs 1.5 m behind it, which leaves the passenger at
  // 18.5.
  EXPECT_NEAR(passenger->transform()->position().z, 18.5f, 0.1f);  // world pose kept
  EXPECT_TRUE(parachute->IsActive());
  // Jump leaves the motor off, since the parachute drop has just begun.
  EXPECT_FALSE(motor->enabled());

  ASSERT_TRUE(RunUntil([&] { return !parachute->IsActive(); }, 10.0, 0.05f));
  // One more frame lets the passenger's Update see the finished drop, whichever of the two
  // components updated first. It then hands the motor back and switches itself off.
  Step(0.05f);
  EXPECT_TRUE(motor->enabled());
  EXPECT_FALSE(passenger->enabled());
  passenger->Board();  // never boards again after a jump
  EXPECT_FALSE(passenger->IsAboard());
}

TEST_F(DropPlaneTest, OnlineJumpWaitsForTheActiveMatch) {
  GoOnline();
  auto* manager = engine::GameObject::Create("MatchManager")->AddComponent<MatchManager>().get();
  manager->SetNetworkAuthoritative(true);
  DropPlaneController* plane = MakePlane(5.0f);
  DropPlanePassenger* passenger = MakePassenger();
  passenger->Configure(plane, cabin);
  ASSERT_TRUE(passenger->IsAboard());
  // Six seconds outlast the 5 s route, so RouteFinished has been raised and its jump refused. The
  // jump after StartMatch can therefore come only from the retry in the passenger's Update.
  RunFor(6.0, 0.1f);
  ASSERT_FALSE(plane->IsFlying());
  EXPECT_TRUE(passenger->IsAboard());  // refused before Active, retried every frame
  manager->StartMatch();
  Step(0.1f);
  EXPECT_TRUE(passenger->HasJumped());
}

TEST_F(DropPlaneTest, CoordinatorBoardsOnlineAtItsFirstFrameAndForcesTheJump) {
  engine::GameObject::Create("MatchRoomState")
      ->AddComponent<Backend::MatchRoomState>()
      ->SetMatch("m", "solo", "eu", 10, 2);
  DropPlaneController* plane = MakePlane(5.0f);
  DropPlanePassenger* passenger = MakePassenger();
  // Setting the references directly, without Configure, neither boards the passenger nor
  // subscribes it to RouteFinished, so the boarding has to wait for the coordinator's frame.
  passenger->cabinAnchor = cabin;
  passenger->plane = plane;
  engine::GameObject::Create("DropPhaseCoordinator")->AddComponent<DropPhaseCoordinator>();
  EXPECT_FALSE(passenger->IsAboard());
  Step(0.1f);
  EXPECT_TRUE(passenger->IsAboard());
  RunFor(5.5, 0.1f);
  EXPECT_TRUE(passenger->HasJumped());  // not signed in: the jump is not held back
}

}  // namespace
}  // namespace Zor::BattleRoyale
