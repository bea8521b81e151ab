/*
 * Takes a vehicle seat through entering, leaving and refused entries, using a test car placed away
 * from the origin and a driver parented to a separate holder object. The fixture appends each
 * entered and exited event to a list, so a test can check which driver was reported and how often.
 */
#include "player/VehicleSeat.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "player/testing/VehicleTestScene.h"

namespace Zor::Vehicles {
namespace {

using engine::Vector3;

class VehicleSeatTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    car = Testing::MakeTestCar("Car", {5, 0, 5}, 90.0f);
    seat = car->GetComponent<VehicleSeat>();
    holder = engine::GameObject::Create("Holder");
    driver = Testing::MakeTestDriver({0, 0, 0})->GetComponent<Player::ThirdPersonMotor>();
    // Giving the driver a parent of its own lets the exit test tell a restored parent from one
    // that was only detached.
    driver->transform()->SetParent(holder->transform(), true);
    seat->DriverEntered.Add([this](Player::ThirdPersonMotor* m) { entered.push_back(m); });
    seat->DriverExited.Add([this](Player::ThirdPersonMotor* m) { exited.push_back(m); });
  }
  SimpleVehicleController* car = nullptr;
  VehicleSeat* seat = nullptr;
  engine::GameObject* holder = nullptr;
  Player::ThirdPersonMotor* driver = nullptr;
  std::vector<Player::ThirdPersonMotor*> entered, exited;
};

TEST_F(VehicleSeatTest, EnteringSeatsTheDriverAndExitingPutsItAtTheExitPoint) {
  ASSERT_TRUE(seat->TryEnter(driver));
  EXPECT_TRUE(seat->Occupied());
  EXPECT_TRUE(seat->IsDriver(driver));
  EXPECT_TRUE(car->DriverPresent());
  EXPECT_FALSE(driver->enabled());
  EXPECT_EQ(driver->transform()->parent(), seat->SeatPoint());
  EXPECT_EQ(driver->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(entered, std::vector<Player::ThirdPersonMotor*>{driver});

  // Non-zero input goes in first, so that the zero throttle expected after the exit is the result
  // of leaving and not of a car that never had input.
  car->SetInput(1.0f, 1.0f, true);
  seat->Exit();
  EXPECT_FALSE(seat->Occupied());
  EXPECT_FALSE(seat->IsDriver(driver));
  EXPECT_FALSE(car->DriverPresent());
  EXPECT_EQ(car->Throttle(), 0.0f);
  EXPECT_TRUE(driver->enabled());
  EXPECT_EQ(driver->transform()->parent(), holder->transform());
  const Vector3 exitAt = seat->ExitPoint()->position();
  // The pose is compared by distance because world positions pass through the transform hierarchy
  // and pick up rounding.
  EXPECT_LT(Vector3::Distance(driver->transform()->position(), exitAt), 1e-4f);
  EXPECT_EQ(exited, std::vector<Player::ThirdPersonMotor*>{driver});
  seat->Exit();  // nobody seated: nothing more
  EXPECT_EQ(exited.size(), 1u);
}

TEST_F(VehicleSeatTest, RefusesNoDriverAnOccupiedSeatAndMissingReferences) {
  EXPECT_FALSE(seat->TryEnter(nullptr));
  ASSERT_TRUE(seat->TryEnter(driver));
  auto* other = Testing::MakeTestDriver({1, 0, 0}, "Other")->GetComponent<Player::ThirdPersonMotor>();
  EXPECT_FALSE(seat->TryEnter(other));
  EXPECT_FALSE(seat->IsDriver(other));
  // The seat has to be empty from here on, or the next refusals would come from the occupied seat
  // instead of the missing references.
  seat->Exit();

  seat->Configure(car, nullptr, seat->ExitPoint());
  EXPECT_FALSE(seat->TryEnter(driver));
  seat->Configure(nullptr, car->transform(), nullptr);
  EXPECT_FALSE(seat->TryEnter(driver));
  EXPECT_TRUE(driver->enabled());
  // Five calls were made so far and one succeeded: the four refusals (no driver, second driver, no
  // seat point, no car) raised no event.
  EXPECT_EQ(entered.size(), 1u);

  // Without an exit point the driver keeps its world pose on leaving.
  seat->Configure(car, car->transform()->Find("DriverSeat"), nullptr);
  ASSERT_TRUE(seat->TryEnter(driver));
  const Vector3 seated = driver->transform()->position();
  seat->Exit();
  EXPECT_LT(Vector3::Distance(driver->transform()->position(), seated), 1e-4f);
}

}  // namespace
}  // namespace Zor::Vehicles
