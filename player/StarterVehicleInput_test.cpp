/*
 * Plays vehicle entry, driving and exit in a small scene made of a floor, a player parented to a
 * holder, and cars at chosen distances. The offline tests toggle the interaction by call or
 * through the E key, then check the car, the player's components and its parent. The online
 * fixture adds a fake relay that records seat requests and stays silent until a test raises an
 * answer, so a grant, a refusal and a timeout can each be staged. Checks that depend on time
 * advance the clock with RunFor.
 */
#include "player/StarterVehicleInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "match/ParachuteController.h"
#include "networking/NetworkSeatEvent.h"
#include "networking/NetworkVehicleSync.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/VehicleSeat.h"
#include "player/testing/LootTestScene.h"
#include "player/testing/VehicleTestScene.h"

namespace Zor::Vehicles {
namespace {

using engine::Input;
using engine::KeyCode;
using engine::Vector3;
using Testing::MakeBlock;
using Testing::MakeTestCar;

class StarterVehicleInputTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Centred at y -1 and 2 high, so its top face lies at y 0, the ground height that the exit
    // test measures from.
    MakeBlock("Floor", {0, -1, 0}, {400, 2, 400});
    // Gives the player a parent other than the scene root, so that the leaving test can tell a
    // restored parent from a merely cleared one.
    holder = engine::GameObject::Create("Holder");
    input = Testing::MakeTestDriver({0, 0, 0});
    input->transform()->SetParent(holder->transform(), true);
  }
  engine::GameObject* player() const { return input->gameObject(); }
  std::vector<engine::Renderer*> Renderers() const {
    return player()->GetComponentsInChildren<engine::Renderer>(true);
  }
  // Holds the key down for exactly one step. It is released only afterwards, so the component sees
  // one press per call and two calls toggle twice.
  void Press(KeyCode key) {
    Input::PressKey(key);
    Step();
    Input::ReleaseKey(key);
  }

  engine::GameObject* holder = nullptr;
  // Replaced in the parachute test, which destroys the component and adds a new one to the same
  // player.
  StarterVehicleInput* input = nullptr;
};

TEST_F(StarterVehicleInputTest, EntersAVehicleUpToFourMetresAway) {
  struct Case {
    float distance;
    bool enters;
  };
  // The cases cover the limit itself, which still counts, a point one centimetre beyond it, and a
  // car well inside.
  for (const Case c : {Case{4.0f, true}, Case{4.01f, false}, Case{2.0f, true}}) {
    SCOPED_TRACE(c.distance);
    SimpleVehicleController* car = MakeTestCar("Car", {c.distance, 0, 0});
    Step();
    EXPECT_EQ(input->HasVehicleInRange(), c.enters);
    input->ToggleVehicleInteraction();
    EXPECT_EQ(input->IsDriving(), c.enters);
    EXPECT_EQ(car->DriverPresent(), c.enters);
    // Toggles back only after a successful entry; in the 4.01 m case a second toggle would be
    // another attempt to enter rather than an exit.
    if (input->IsDriving()) input->ToggleVehicleInteraction();
    EXPECT_FALSE(input->IsDriving());
    engine::DestroyImmediate(car->gameObject());
    // Leaving put the player at the car's exit point, so it goes back to the origin; otherwise the
    // next distance would be measured from the wrong place.
    input->transform()->SetPosition(Vector3::zero());
  }
}

TEST_F(StarterVehicleInputTest, EnteringHidesThePlayerAndSeatsIt) {
  SimpleVehicleController* car = MakeTestCar("Car", {3, 0, 0});
  Step();
  Press(KeyCode::E);
  ASSERT_TRUE(input->IsDriving());
  EXPECT_EQ(input->ActiveVehicle(), car);
  // Offline the entry completes within the toggle, so no request is left waiting.
  EXPECT_FALSE(input->EnterPending());
  EXPECT_TRUE(car->DriverPresent());
  EXPECT_FALSE(player()->GetComponent<Player::ThirdPersonMotor>()->enabled());
  EXPECT_FALSE(player()->GetComponent<engine::CharacterController>()->enabled());
  for (engine::Renderer* r : Renderers()) EXPECT_FALSE(r->enabled());
  EXPECT_EQ(input->transform()->parent(), car->transform()->Find("DriverSeat"));
  // A zero offset and no rotation relative to the seat mean that the player takes over the seat's
  // pose exactly.
  EXPECT_EQ(input->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(input->transform()->localRotation(), engine::Quaternion::identity());
  EXPECT_TRUE(input->HasVehicleInRange());  // while driving
}

TEST_F(StarterVehicleInputTest, TheNearestFreeVehicleWinsAndTheLaterOfEqualOnes) {
  MakeTestCar("Far", {3.2f, 0, 0});
  SimpleVehicleController* near = MakeTestCar("Near", {0, 0, 2.8f});
  // At 2.4 m this is the closest of the three, but it already has a driver, so the choice is
  // between 2.8 m and 3.2 m.
  SimpleVehicleController* taken = MakeTestCar("Taken", {-2.4f, 0, 0});
  taken->SetDriverPresent(true);
  Step();
  input->ToggleVehicleInteraction();
  EXPECT_EQ(input->ActiveVehicle(), near);
  input->ToggleVehicleInteraction();

  // Takes the player about 47 m from the nearest earlier car, so only the next two are candidates.
  input->transform()->SetPosition({50, 0, 0});
  // Both cars are 2 m from x 50, one on each side; on such a tie the one created later is
  // expected.
  MakeTestCar("First", {48, 0, 0});
  SimpleVehicleController* second = MakeTestCar("Second", {52, 0, 0});
  Step();
  input->ToggleVehicleInteraction();
  EXPECT_EQ(input->ActiveVehicle(), second);
}

TEST_F(StarterVehicleInputTest, NothingHappensAboardOrUnderTheParachuteOrWithNoVehicleInReach) {
  input->ToggleVehicleInteraction();  // no vehicle at all
  EXPECT_FALSE(input->IsDriving());
  EXPECT_FALSE(input->HasVehicleInRange());

  MakeTestCar("Car", {0, 0, 3});
  auto* chute = player()->AddComponent<BattleRoyale::ParachuteController>().get();
  // Re-created so that the vehicle input takes the parachute from its object at creation.
  engine::DestroyImmediate(input);
  input = player()->AddComponent<StarterVehicleInput>().get();
  input->transform()->SetPosition({0, 60, 0});
  chute->BeginDrop();
  // Back beside the car, 3 m away, while the parachute is still active: distance can no longer be
  // the reason for a refusal.
  input->transform()->SetPosition({0, 0, 0});
  ASSERT_TRUE(chute->IsActive());
  EXPECT_FALSE(input->HasVehicleInRange());
  input->ToggleVehicleInteraction();
  EXPECT_FALSE(input->IsDriving());
  // Same place and same car; only the parachute's state changes, which ties the earlier refusal to
  // it.
  chute->ResetToGrounded();
  EXPECT_TRUE(input->HasVehicleInRange());
  input->ToggleVehicleInteraction();
  EXPECT_TRUE(input->IsDriving());
}

TEST_F(StarterVehicleInputTest, WithoutASeatTheDriverSitsOnTheDriverSeatChildOrAboveTheOrigin) {
  SimpleVehicleController* car = MakeTestCar("Car", {0, 0, 3});
  // Without the component the child named DriverSeat has to serve as the seat.
  engine::DestroyImmediate(car->GetComponent<VehicleSeat>());
  Step();
  input->ToggleVehicleInteraction();
  EXPECT_EQ(input->transform()->parent(), car->transform()->Find("DriverSeat"));
  input->ToggleVehicleInteraction();

  // Done while the player is on foot, since a seated player would be a child of the object being
  // destroyed. The exit point lies within reach, so the next toggle needs no repositioning.
  engine::DestroyImmediate(car->transform()->Find("DriverSeat")->gameObject());
  input->ToggleVehicleInteraction();
  EXPECT_EQ(input->transform()->parent(), car->transform());
  EXPECT_EQ(input->transform()->localPosition(), Vector3(0, 0.9f, 0));
}

TEST_F(StarterVehicleInputTest, KeysDriveUntilTouchInputTakesOverForHalfASecondOfRealTime) {
  SimpleVehicleController* car = MakeTestCar("Car", {0, 0, 3});
  Step();
  input->SetDriveInput(1.0f, 1.0f, true);  // on foot: stored, nothing driven
  input->ToggleVehicleInteraction();
  ASSERT_TRUE(input->IsDriving());
  Input::PressKey(KeyCode::W);
  Input::PressKey(KeyCode::LeftArrow);
  Step();
  // The touch input from before the entry still counts inside its window.
  EXPECT_EQ(car->Throttle(), 1.0f);
  // 0.5 s outlasts the 0.45 s window. LeftArrow now gives steering -1 where the touch input had
  // +1, and the touch brake is gone.
  RunFor(0.5);
  EXPECT_EQ(car->Throttle(), 1.0f);  // the keys now
  EXPECT_EQ(car->Steering(), -1.0f);
  EXPECT_FALSE(car->Braking());

  // -3 is cut to -1, while 0.25 is in range and passes unchanged. No step runs before the checks,
  // so the values must reach the car inside the call.
  input->SetDriveInput(-3.0f, 0.25f, true);
  EXPECT_EQ(car->Throttle(), -1.0f);  // applied at once, clamped
  EXPECT_EQ(car->Steering(), 0.25f);
  EXPECT_TRUE(car->Braking());
  RunFor(0.4);
  EXPECT_EQ(car->Throttle(), -1.0f);  // keys still ignored at 0.4 s
  // Makes 0.5 s since the touch call; W is still held and takes effect again.
  RunFor(0.1);
  EXPECT_EQ(car->Throttle(), 1.0f);   // from 0.45 s on, the keys again
  // Released first, so that DownArrow is the only throttle key held.
  Input::ReleaseKey(KeyCode::W);
  Input::PressKey(KeyCode::DownArrow);
  Input::PressKey(KeyCode::Space);
  Step();
  EXPECT_EQ(car->Throttle(), -1.0f);
  EXPECT_TRUE(car->Braking());
}

TEST_F(StarterVehicleInputTest, LeavingRestoresThePlayerAtAGroundedExitPoint) {
  SimpleVehicleController* car = MakeTestCar("Car", {0, 0, 3}, 0.0f);
  Step();
  Press(KeyCode::E);
  ASSERT_TRUE(input->IsDriving());
  car->SetInput(1.0f, 1.0f, false);
  Step();
  Press(KeyCode::E);
  EXPECT_FALSE(input->IsDriving());
  EXPECT_FALSE(car->DriverPresent());
  EXPECT_EQ(car->Throttle(), 0.0f);
  EXPECT_EQ(input->transform()->parent(), holder->transform());
  // Only x and z are compared with the exit child; the height is expected 0.06 above the floor
  // instead.
  const Vector3 exit = car->transform()->Find("DriverExit")->position();
  EXPECT_NEAR(input->transform()->position().x, exit.x, 1e-3f);
  EXPECT_NEAR(input->transform()->position().y, 0.06f, 1e-3f);
  EXPECT_NEAR(input->transform()->position().z, exit.z, 1e-3f);
  EXPECT_TRUE(player()->GetComponent<Player::ThirdPersonMotor>()->enabled());
  EXPECT_TRUE(player()->GetComponent<engine::CharacterController>()->enabled());
  for (engine::Renderer* r : Renderers()) EXPECT_TRUE(r->enabled());

  // A wall on the driver's side: out on the right.
  MakeBlock("Wall", car->transform()->TransformPoint({-2.2f, 2, 0}), {1, 8, 8});
  // 2 m from the car's origin, so the second entry is within reach.
  input->transform()->SetPosition(car->transform()->position() + Vector3(2, 0, 0));
  input->ToggleVehicleInteraction();
  ASSERT_TRUE(input->IsDriving());
  input->ToggleVehicleInteraction();
  // The wall covers roughly 1.7 to 2.7 m to the car's left, so the expected point is 2.4 m to the
  // right, taken in the car's own frame.
  const Vector3 right = car->transform()->TransformPoint({2.4f, 0, 0});
  EXPECT_NEAR(input->transform()->position().x, right.x, 1e-3f);
  EXPECT_NEAR(input->transform()->position().z, right.z, 1e-3f);
}

// Online: the relay (a fake one here) arbitrates the driver seat.
class StarterVehicleInputOnlineTest : public StarterVehicleInputTest {
 protected:
  void SetUp() override {
    StarterVehicleInputTest::SetUp();
    Testing::GoOnline("me", "match-1");
    relay = engine::GameObject::Create("Relay")->AddComponent<Networking::testing::FakeNetworkTransport>().get();
    // Has to be set before any request, because a disconnected relay means refusal at once.
    relay->connected = true;
    car = MakeTestCar("Car", {0, 0, 3});
    Step();
  }
  // Builds a relay answer about the car named Car. Seated with accepted false is a refused entry;
  // seated false tells that the player has left the seat.
  static Networking::NetworkSeatEvent Seat(const std::string& player, bool seated, bool accepted) {
    Networking::NetworkSeatEvent seat;
    seat.playerId = player;
    seat.vehicleId = "Car";
    seat.seated = seated;
    seat.accepted = accepted;
    return seat;
  }

  Networking::testing::FakeNetworkTransport* relay = nullptr;
  SimpleVehicleController* car = nullptr;
};

TEST_F(StarterVehicleInputOnlineTest, TheEntryWaitsForTheGrantAndTogglesMeanwhileAreIgnored) {
  input->ToggleVehicleInteraction();
  EXPECT_TRUE(input->EnterPending());
  EXPECT_FALSE(input->IsDriving());
  auto* sync = car->GetComponent<Networking::NetworkVehicleSync>();
  ASSERT_NE(sync, nullptr);  // added for the request
  ASSERT_EQ(relay->seats.size(), 1u);
  // Pressed again (E or the touch button) while waiting: nothing.
  Press(KeyCode::E);
  input->ToggleVehicleInteraction();
  EXPECT_EQ(relay->seats.size(), 1u);
  EXPECT_TRUE(input->EnterPending());

  // The grant itself completes the entry: no step runs between the raise and the checks.
  relay->SeatReceived.Raise(Seat("me", true, true));
  EXPECT_FALSE(input->EnterPending());
  ASSERT_TRUE(input->IsDriving());
  EXPECT_TRUE(sync->LocalDriving());
  EXPECT_TRUE(car->DriverPresent());
  // Leaving hands the seat back through the relay.
  input->ToggleVehicleInteraction();
  EXPECT_FALSE(input->IsDriving());
  // The first record is the entry request, the second the release, marked by seated false.
  ASSERT_EQ(relay->seats.size(), 2u);
  EXPECT_FALSE(relay->seats[1].seated);
  EXPECT_FALSE(sync->LocalDriving());
}

TEST_F(StarterVehicleInputOnlineTest, ARefusalOrNoAnswerLeavesThePlayerOnFootAndFreeToTryAgain) {
  input->ToggleVehicleInteraction();
  relay->SeatReceived.Raise(Seat("me", true, false));
  EXPECT_FALSE(input->EnterPending());
  EXPECT_FALSE(input->IsDriving());
  EXPECT_TRUE(player()->GetComponent<Player::ThirdPersonMotor>()->enabled());

  input->ToggleVehicleInteraction();
  ASSERT_TRUE(input->EnterPending());
  RunFor(5.1);  // the relay never answers
  EXPECT_FALSE(input->EnterPending());
  EXPECT_FALSE(input->IsDriving());
  input->ToggleVehicleInteraction();
  EXPECT_TRUE(input->EnterPending());
  // Three requests in all: the refused one, the unanswered one and the one now pending.
  EXPECT_EQ(relay->seats.size(), 3u);

  // Without a connected relay the request is refused at once.
  relay->SeatReceived.Raise(Seat("me", true, false));
  // The refusal just raised has ended the third request; while that was pending, the next toggle
  // would have been ignored.
  relay->connected = false;
  input->ToggleVehicleInteraction();
  EXPECT_FALSE(input->EnterPending());
}

TEST_F(StarterVehicleInputOnlineTest, ACarAnotherPlayerDrivesCannotBeEntered) {
  // Added by hand because no entry request has been made that would add it, and it must exist
  // before the raise to learn of the other driver.
  auto* sync = car->gameObject()->AddComponent<Networking::NetworkVehicleSync>().get();
  relay->SeatReceived.Raise(Seat("other", true, true));
  ASSERT_TRUE(sync->RemotelyOccupied());
  EXPECT_FALSE(input->HasVehicleInRange());
  input->ToggleVehicleInteraction();
  EXPECT_FALSE(input->EnterPending());
  EXPECT_TRUE(relay->seats.empty());
  // The other player's release makes the car usable again.
  relay->SeatReceived.Raise(Seat("other", false, true));
  EXPECT_TRUE(input->HasVehicleInRange());
}

}  // namespace
}  // namespace Zor::Vehicles
