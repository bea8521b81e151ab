/*
 * Runs the authored player controller through simulated frames and checks what it leaves behind:
 * flags, transforms, label texts, log lines and the camera pose. The fixture builds a floor, a
 * main camera and three labels; MakePlayer has to come before AddDropPhase and AddRifle, which
 * attach to the player it stored, and the plane and the weapon are handed over before the first
 * Step, because the controller reads them when it starts. Tests then feed keys, touch calls,
 * raised events or relay seat answers, advance the clock and read the outcome. Tests that build
 * several players in one body destroy the earlier one first, since the labels and the fixture
 * pointers are shared.
 */
#include "player/authored/QamVorudodoGameplayRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/os/Platform.h"
#include "engine/render/RenderPrimitives.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkVehicleSync.h"
#include "networking/testing/FakeNetworkTransport.h"
#include "player/StockWeaponConfigs.h"
#include "player/testing/LootTestScene.h"
#include "player/testing/VehicleTestScene.h"

namespace Zor::BattleRoyale {
namespace {

using engine::Input;
using engine::KeyCode;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 0.01f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class QamVorudodoGameplayRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The command line is static state, so it is reset here and again in TearDown; a -skipDrop
    // left over from one test would make later ones start on foot.
    engine::Platform::SetCommandLine({"zor"});
    // The block is 2 high with its centre at y -1, so its top lies at y 0 and feet placed at y 0
    // stand on it.
    Zor::Testing::MakeBlock("Floor", {0, -1, 0}, {400, 2, 400});
    auto* camObject = engine::GameObject::Create("Main Camera");
    // No test calls Configure, yet the camera tests expect this camera to follow the player, so
    // the controller has to find it by itself; the tag marks it as the main one.
    camObject->SetTag("MainCamera");
    cam = camObject->AddComponent<engine::Camera>().get();
    auto* canvas = engine::GameObject::Create("Canvas");
    ammo = engine::GameObject::Create("Ammo", canvas->transform())->AddComponent<engine::Text>().get();
    status = engine::GameObject::Create("Status", canvas->transform())->AddComponent<engine::Text>().get();
    marker = engine::GameObject::Create("Marker", canvas->transform())->AddComponent<engine::Text>().get();
  }
  void TearDown() override {
    engine::Platform::SetCommandLine({"zor"});
    EngineTest::TearDown();
  }

  // The player standing at `feet` with its labels; the plane, parachute and weapon only when asked.
  QamVorudodoGameplayRuntime* MakePlayer(Vector3 feet = {0, 0, 0}) {
    player = engine::GameObject::Create("VorudodoPlayer");
    player->transform()->SetPosition(feet);
    runtime = player->AddComponent<QamVorudodoGameplayRuntime>().get();
    runtime->ConfigureCombatHud(ammo, status);
    runtime->ConfigureHitMarker(marker);
    return runtime;
  }
  // Call it before the first Step, as boarding is decided when the controller starts. The route is
  // 20 long at height 80 and ends above the origin, which is why the boarding test expects the
  // jump at (0, 80, 0) although its player was placed at z -5.
  void AddDropPhase(bool startAboard) {
    auto* planeObject = engine::GameObject::Create("DropPlane");
    auto* cabin = engine::GameObject::Create("Cabin", planeObject->transform());
    plane = planeObject->AddComponent<DropPlaneController>().get();
    // Leaves takeoff to the controller, so that a flying plane proves the controller started the
    // route and a standing one proves it did not.
    plane->startOnEnable = false;
    auto* a = engine::GameObject::Create("RouteStart");
    a->transform()->SetPosition({-20, 80, 0});
    auto* b = engine::GameObject::Create("RouteEnd");
    b->transform()->SetPosition({0, 80, 0});
    plane->ConfigureRoute(a->transform(), b->transform(), 10.0f, false);
    chute = player->AddComponent<ParachuteController>().get();
    runtime->ConfigureDropPhase(plane, cabin->transform(), chute, startAboard);
  }
  void AddRifle(bool withInventory = true) {
    auto* rifleObject = engine::GameObject::Create("Rifle", player->transform());
    rifle = rifleObject->AddComponent<Combat::HitscanWeapon>().get();
    inventory = withInventory ? player->AddComponent<Inventory::PlayerInventory>().get() : nullptr;
    // The fixture keeps a non-const pointer to the object the controller holds as const, so a test
    // can still change values after the wiring, as the reload test does with reloadSeconds.
    config = Combat::StockWeaponConfigs::BuildPrimary(0);
    runtime->ConfigureCombat(rifle, inventory, config, nullptr, nullptr, nullptr);
  }
  // A car whose authored-map marker points at its seat and exit children.
  QamDriveableVehicleRuntime* MakeCar(const std::string& name, Vector3 position, bool withExit = true) {
    // Asking for a car without an exit is how the safe-exit test gets past the authored exit point
    // and reaches the positions around the car.
    Vehicles::SimpleVehicleController* car = Zor::Testing::MakeTestCar(name, position, 0.0f, withExit);
    auto* marker = car->gameObject()->AddComponent<QamDriveableVehicleRuntime>().get();
    engine::Transform* exit = car->transform()->Find("DriverExit");
    marker->Configure(car, car->transform()->Find("DriverSeat"), exit);
    return marker;
  }
  // Takes two frames: the first sees the key go down, the second sees it released, so the next tap
  // of the same key counts as a new press. Whatever is checked afterwards is therefore one frame
  // later than the reaction to the key.
  void Tap(KeyCode key) {
    Input::PressKey(key);
    Step();
    Input::ReleaseKey(key);
    Step();
  }
  // Lets the next vehicle toggle through the cooldown.
  void PassCooldown() { RunFor(0.9); }

  // These pointers own nothing. After DestroyImmediate they must not be used until MakePlayer,
  // AddDropPhase or AddRifle has set them again.
  engine::Camera* cam = nullptr;
  engine::Text* ammo = nullptr;
  engine::Text* status = nullptr;
  engine::Text* marker = nullptr;
  engine::GameObject* player = nullptr;
  QamVorudodoGameplayRuntime* runtime = nullptr;
  DropPlaneController* plane = nullptr;
  ParachuteController* chute = nullptr;
  Combat::HitscanWeapon* rifle = nullptr;
  Inventory::PlayerInventory* inventory = nullptr;
  std::shared_ptr<Combat::WeaponConfig> config;
};

// ---- flags read by other parts ----

TEST_F(QamVorudodoGameplayRuntimeTest, TheThreeFlagsFollowTheCabinTheParachuteAndTheProtectionClock) {
  auto* go = engine::GameObject::Create("AuthoredPlayer");
  auto r = go->AddComponent<QamVorudodoGameplayRuntime>();
  EXPECT_NE(go->GetComponent<engine::CharacterController>(), nullptr);  // placing it places one
  EXPECT_FALSE(r->IsAboardDropPlane());
  EXPECT_FALSE(r->IsParachuting());
  // spawnProtectedUntil starts at 0 and the comparison is strict, so the answer is false even
  // while the game clock still reads 0.
  EXPECT_FALSE(r->IsSpawnProtected());  // before any landing
  r->aboardDropPlane = true;
  EXPECT_TRUE(r->IsAboardDropPlane());
  auto c = go->AddComponent<ParachuteController>();
  r->parachute = c.get();
  EXPECT_FALSE(r->IsParachuting());
  c->BeginDrop();
  EXPECT_TRUE(r->IsParachuting());
  c->ResetToGrounded();
  r->spawnProtectedUntil = engine::Time::time() + 1.0f;
  EXPECT_TRUE(r->IsSpawnProtected());
  RunFor(1.05);
  EXPECT_FALSE(r->IsSpawnProtected());
}

// ---- start and the drop ----

TEST_F(QamVorudodoGameplayRuntimeTest, SkipDropInAnyCaseStartsOnFootWithoutARoute) {
  for (const char* arg : {"-skipDrop", "-SKIPDROP", "-skipdrop"}) {
    SCOPED_TRACE(arg);
    engine::Platform::SetCommandLine({"zor", arg});
    // Each pass needs an empty log, or the line written for the previous spelling would satisfy
    // the check for this one.
    log().Clear();
    MakePlayer({3, 0, 0});
    AddDropPhase(true);
    chute->BeginDrop();  // a stale descent is reset
    Step();
    EXPECT_FALSE(runtime->IsAboardDropPlane());
    EXPECT_FALSE(runtime->IsParachuting());
    EXPECT_FALSE(plane->IsFlying());
    EXPECT_TRUE(log().Contains("QAM_PREVIEW_SKIP_DROP pos=(3.00, 0.00, 0.00)"));
    EXPECT_FALSE(log().Contains("QAM_DROP_ROUTE_STARTED"));
    EXPECT_EQ(status->text(), "READY");
    engine::DestroyImmediate(plane->gameObject());
    engine::DestroyImmediate(player);
  }
}

TEST_F(QamVorudodoGameplayRuntimeTest, BoardingFliesTheRouteAndItsEndJumpsIntoTheParachuteThenLandingProtects) {
  MakePlayer({0, 0, -5});
  AddDropPhase(true);
  Step();
  EXPECT_TRUE(runtime->IsAboardDropPlane());
  EXPECT_TRUE(plane->IsFlying());
  EXPECT_EQ(player->transform()->parent(), plane->transform()->Find("Cabin"));
  EXPECT_FALSE(player->GetComponent<engine::CharacterController>()->enabled());
  EXPECT_EQ(status->text(), "DROP PLANE  -  JUMP");
  EXPECT_TRUE(log().Contains("QAM_DROP_BOARD plane=DropPlane pos="));
  EXPECT_TRUE(log().Contains("QAM_DROP_ROUTE_STARTED"));
  RunFor(1.0);
  EXPECT_EQ(status->text(), "DROP PLANE  -  JUMP");  // 999 s: kept while aboard

  // The touch car button aboard says to land first.
  runtime->ToggleNearestVehicle();
  EXPECT_EQ(status->text(), "LAND FIRST");

  // No key is pressed here: the end of the route alone has to trigger the jump, through the
  // handler that ConfigureDropPhase attached to the plane.
  ASSERT_TRUE(RunUntil([&] { return !runtime->IsAboardDropPlane(); }, 5.0));
  EXPECT_TRUE(runtime->IsParachuting());
  EXPECT_EQ(player->transform()->parent(), nullptr);
  EXPECT_GT(player->transform()->position().y, 75.0f);  // left at the plane's height
  EXPECT_TRUE(log().Contains("QAM_DROP_JUMP pos=(0.00, 80.00, 0.00)"));
  EXPECT_FALSE(runtime->IsSpawnProtected());  // never before the first landing

  ASSERT_TRUE(RunUntil([&] { return !runtime->IsParachuting(); }, 30.0));
  EXPECT_TRUE(runtime->IsSpawnProtected());
  EXPECT_EQ(status->text(), "LANDING PROTECTION  8s");
  EXPECT_TRUE(log().Contains("QAM_LANDING_PROTECTION seconds=8.0 until="));
  // The two waits bracket the 8 s of protection: still on after 7.8 s, off after 8.1 s. RunUntil
  // stops soon after the landing, so little of that margin is used up before the first wait.
  RunFor(7.8);
  EXPECT_TRUE(runtime->IsSpawnProtected());
  RunFor(0.3);
  EXPECT_FALSE(runtime->IsSpawnProtected());
}

TEST_F(QamVorudodoGameplayRuntimeTest, AboardSpaceOrEJumpsAndNoCarIsToggled) {
  for (KeyCode key : {KeyCode::Space, KeyCode::E}) {
    MakePlayer();
    AddDropPhase(true);
    MakeCar("Car", {1, 0, 0});  // within reach of the cabin's ground point: E must not take it
    Step();
    ASSERT_TRUE(runtime->IsAboardDropPlane());
    // On foot E toggles vehicles, so aboard it must be used up by the jump alone. Tap runs one
    // more frame after the press, which also covers the first parachute frame and its status text.
    Tap(key);
    EXPECT_FALSE(runtime->IsAboardDropPlane());
    EXPECT_TRUE(runtime->IsParachuting());
    EXPECT_FALSE(runtime->IsDriving());
    EXPECT_EQ(status->text(), "FREE FALL  -  JUMP TO OPEN");
    engine::DestroyImmediate(plane->gameObject());
    engine::DestroyImmediate(player);
    engine::DestroyImmediate(engine::GameObject::Find("Car"));
  }
}

TEST_F(QamVorudodoGameplayRuntimeTest, UnderTheParachuteSteeringIsUnitLengthAndSpaceOpensTheCanopy) {
  MakePlayer({0, 60, 0});
  AddDropPhase(false);
  Step();
  chute->BeginDrop();
  Input::PressKey(KeyCode::W);
  Input::PressKey(KeyCode::D);
  Step();
  // W and D together give (1, 1), whose length is 1.41; steering must arrive as about (0.71,
  // 0.71), so the length is 1 and both parts stay equal.
  EXPECT_NEAR(chute->SteerInput().magnitude(), 1.0f, 1e-4f);
  EXPECT_NEAR(chute->SteerInput().x, chute->SteerInput().y, 1e-4f);
  EXPECT_EQ(status->text(), "FREE FALL  -  JUMP TO OPEN");
  Input::ReleaseKey(KeyCode::W);
  Input::ReleaseKey(KeyCode::D);
  // On foot 100 pixels would turn the yaw by 5.5 degrees, so an unchanged yaw after the tap shows
  // that the drag was dropped and not merely delayed by a frame.
  runtime->AddMobileLook({100, 100});
  const float yawBefore = runtime->Yaw();
  Tap(KeyCode::Space);
  EXPECT_TRUE(chute->IsOpen());
  EXPECT_EQ(status->text(), "PARACHUTE");
  EXPECT_EQ(runtime->Yaw(), yawBefore);  // the touch look is discarded under the canopy
  // A second touch jump under an open canopy changes nothing.
  runtime->PressMobileJump();
  EXPECT_TRUE(runtime->IsParachuting());
}

TEST_F(QamVorudodoGameplayRuntimeTest, ANegativeProtectionTimeGivesNoProtection) {
  MakePlayer({0, 3, 0});
  AddDropPhase(false);
  // With a negative time the end of the protection must not lie after the landing moment. An end
  // equal to the current clock would already count as unprotected, because the comparison is
  // strict.
  runtime->postLandingProtectionSeconds = -2.0f;
  Step();
  chute->BeginDrop();
  ASSERT_TRUE(RunUntil([&] { return !runtime->IsParachuting(); }, 30.0));
  EXPECT_FALSE(runtime->IsSpawnProtected());
}

// ---- on foot ----

TEST_F(QamVorudodoGameplayRuntimeTest, MovementSpeedsFollowKeysAndStates) {
  MakePlayer();
  RunFor(0.5);  // settle on the floor
  struct Row {
    const char* name;
    std::vector<KeyCode> keys;
    bool aim, crouch, sprint;
    float speed;
  };
  // The speeds are the header's defaults: 5.2 running, 7.1 sprinting, 2.1 crouching. The diagonal
  // row expects 5.2 and not 5.2 times 1.41, about 7.35, so two keys may not add up to a faster
  // walk. The touch sprint row also covers the arrow key as a second forward key.
  const std::vector<Row> rows = {
      {"W and S cancel", {KeyCode::W, KeyCode::S}, false, false, false, 0.0f},
      {"W runs", {KeyCode::W}, false, false, false, 5.2f},
      {"W and D a unit diagonal", {KeyCode::W, KeyCode::D}, false, false, false, 5.2f},
      {"sprint", {KeyCode::W, KeyCode::LeftShift}, false, false, false, 7.1f},
      {"touch sprint", {KeyCode::UpArrow}, false, false, true, 7.1f},
      {"aiming blocks sprint", {KeyCode::W, KeyCode::LeftShift}, true, false, false, 5.2f},
      {"crouching blocks sprint", {KeyCode::W, KeyCode::LeftShift}, false, true, false, 2.1f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The touch button only flips crouching, so it is pressed just when the row wants the other
    // state; crouching carries over from row to row, while aim and sprint are cleared at the end
    // of each.
    if (r.crouch != runtime->IsCrouching()) runtime->ToggleMobileCrouch();
    runtime->SetMobileAim(r.aim);
    runtime->SetMobileSprint(r.sprint);
    for (KeyCode k : r.keys) Input::PressKey(k);
    // This frame takes in the new keys and stance. The speed is then measured over one long frame
    // of 0.1 s, where running at 5.2 covers 0.52; the vertical part is removed so that gravity
    // does not count.
    Step();
    const Vector3 before = player->transform()->position();
    Step(0.1f);
    Vector3 moved = player->transform()->position() - before;
    moved.y = 0.0f;
    EXPECT_NEAR(moved.magnitude() / 0.1f, r.speed, 0.05f);
    for (KeyCode k : r.keys) Input::ReleaseKey(k);
    runtime->SetMobileAim(false);
    runtime->SetMobileSprint(false);
    Step();
  }
}

TEST_F(QamVorudodoGameplayRuntimeTest, CrouchSetsTheCapsuleAndDropsAJumpWhichOtherwiseReachesItsHeight) {
  MakePlayer();
  auto* cc = player->GetComponent<engine::CharacterController>();
  EXPECT_FLOAT_EQ(cc->height(), 1.82f);
  EXPECT_FLOAT_EQ(cc->radius(), 0.34f);
  // The centre sits at half the height, 1.82 / 2 = 0.91 standing and 1.22 / 2 = 0.61 crouching, so
  // the bottom of the capsule stays at the player's origin and changing stance neither lifts nor
  // sinks the feet.
  ExpectNear(cc->center(), {0, 0.91f, 0});
  RunFor(0.5);
  Tap(KeyCode::C);
  EXPECT_TRUE(runtime->IsCrouching());
  EXPECT_FLOAT_EQ(cc->height(), 1.22f);
  ExpectNear(cc->center(), {0, 0.61f, 0});
  const float ground = player->transform()->position().y;
  runtime->PressMobileJump();
  RunFor(0.3);
  EXPECT_NEAR(player->transform()->position().y, ground, 0.02f);  // dropped while crouching
  Tap(KeyCode::C);
  runtime->PressMobileJump();
  float top = ground;
  // The takeoff speed is the root of 2 * 24 * 1.15, about 7.43, and the top is reached after 7.43
  // / 24, about 0.31 s. The tolerance of 0.08 covers the error of adding up the motion frame by
  // frame.
  for (int i = 0; i < 60; ++i) {
    Step();
    top = std::max(top, player->transform()->position().y);
  }
  EXPECT_NEAR(top - ground, runtime->jumpHeight, 0.08f);  // √(2gh) up reaches h
}

TEST_F(QamVorudodoGameplayRuntimeTest, TouchLookTurnsAndThePitchStaysClamped) {
  MakePlayer();
  Step();
  const float yaw0 = runtime->Yaw();
  runtime->AddMobileLook({100, 0});
  Step();
  // Sideways drags turn 0.055 degrees per pixel and vertical ones 0.045, with an upward drag
  // lowering the pitch: 100 pixels up take it from 1 to -3.5. Each drag is used up by one frame,
  // otherwise the first would turn the yaw again in the second.
  EXPECT_NEAR(runtime->Yaw(), yaw0 + 5.5f, 1e-4f);
  runtime->AddMobileLook({0, 100});
  Step();
  EXPECT_NEAR(runtime->Pitch(), 1.0f - 4.5f, 1e-4f);
  // 100000 pixels amount to 4500 degrees, far beyond either limit, so the result can only be the
  // clamp value; the same drag the other way must come back from -24 to 44.
  runtime->AddMobileLook({0, 100000});
  Step();
  EXPECT_FLOAT_EQ(runtime->Pitch(), -24.0f);
  runtime->AddMobileLook({0, -100000});
  Step();
  EXPECT_FLOAT_EQ(runtime->Pitch(), 44.0f);
}

TEST_F(QamVorudodoGameplayRuntimeTest, MobileMoveLogsEveryCallAndIgnoresUnknownDirections) {
  MakePlayer();
  runtime->SetMobileMove(7, true);
  runtime->SetMobileMove(0, true);
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=7 pressed=True"));
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=0 pressed=True"));
  RunFor(0.5);
  // A touch direction stays pressed until it is released, so half a second at 5.2 gives about 2.6
  // of forward travel. The sideways check below shows that direction 7 pressed nothing.
  EXPECT_GT(player->transform()->position().z, 1.0f);  // forward at yaw 0
  EXPECT_NEAR(player->transform()->position().x, 0.0f, 0.01f);
}

// ---- vehicles ----

TEST_F(QamVorudodoGameplayRuntimeTest, TheNearestFreeCarInRangeIsTakenTheLaterOnTies) {
  MakePlayer();
  Step();
  // At exactly 5.5 m both sides; the later one wins the tie.
  MakeCar("Left", {-5.5f, 0, 0});
  // Creation order matters here: the search has to replace its best car when a later one is
  // equally near, and the range of 5.5 has to include a car at exactly 5.5.
  QamDriveableVehicleRuntime* right = MakeCar("Right", {5.5f, 0, 0});
  MakeCar("Far", {0, 0, 5.6f});
  // The first frame may have shifted the player slightly, which would break the exact tie. No
  // frame runs between this line and the toggle, so both distances are still 5.5.
  player->transform()->SetPosition({0, 0, 0});
  runtime->ToggleNearestVehicle();
  ASSERT_TRUE(runtime->IsDriving()) << status->text();
  EXPECT_EQ(runtime->CurrentVehicle(), right);
  EXPECT_TRUE(right->Controller()->DriverPresent());
  EXPECT_TRUE(log().Contains("QAM_VEHICLE_ENTER name=Right"));
}

TEST_F(QamVorudodoGameplayRuntimeTest, DrivenOrRemotelyOccupiedCarsAreSkippedAndNoneGivesAStatus) {
  MakePlayer();
  Step();
  QamDriveableVehicleRuntime* driven = MakeCar("Driven", {2, 0, 0});
  driven->Controller()->SetDriverPresent(true);
  QamDriveableVehicleRuntime* remote = MakeCar("Remote", {-2, 0, 0});
  auto* sync = remote->gameObject()->AddComponent<Networking::NetworkVehicleSync>().get();
  // The relay accepted a seat for somebody else. Both cars are only 2 away, so being occupied is
  // the sole reason to skip them.
  sync->HandleSeat(Networking::testing::MakeSeatEvent("other", sync->VehicleId(), true, true));
  ASSERT_TRUE(sync->RemotelyOccupied());
  runtime->ToggleNearestVehicle();
  EXPECT_FALSE(runtime->IsDriving());
  EXPECT_EQ(status->text(), "NO VEHICLE NEARBY");
}

TEST_F(QamVorudodoGameplayRuntimeTest, EnteringAndLeavingOfflineHidesAndRestoresEachRendererAndExitsBeside) {
  MakePlayer();
  auto* body = engine::GameObject::Create("Body", player->transform());
  engine::RenderPrimitives::AddRenderer(body, engine::PrimitiveType::Capsule);
  auto* hat = engine::GameObject::Create("Hat", player->transform());
  engine::RenderPrimitives::AddRenderer(hat, engine::PrimitiveType::Cube);
  // Hidden before entry on purpose: leaving the car must give each renderer its own saved state
  // back, and switching them all on would show the hat.
  hat->GetComponent<engine::Renderer>()->SetEnabled(false);
  RunFor(0.3);
  QamDriveableVehicleRuntime* car = MakeCar("Car", {3, 0, 0});
  auto* sync = car->gameObject()->AddComponent<Networking::NetworkVehicleSync>().get();  // offline: entry at once

  Tap(KeyCode::E);
  ASSERT_TRUE(runtime->IsDriving()) << status->text();
  EXPECT_TRUE(sync->LocalDriving());
  EXPECT_FALSE(body->GetComponent<engine::Renderer>()->enabled());
  EXPECT_EQ(player->transform()->parent(), car->SeatPoint());
  EXPECT_EQ(status->text(), "DRIVING");
  // Within the cooldown a second toggle of any source is ignored.
  runtime->ToggleNearestVehicle();
  EXPECT_TRUE(runtime->IsDriving());
  RunFor(2.0);
  EXPECT_EQ(status->text(), "DRIVING");  // expiries run on foot only

  // The key that runs on foot works the throttle while driving. It is released before the check,
  // but no frame has run since, so the throttle still holds the value from the pressed frame.
  Input::PressKey(KeyCode::W);
  Step();
  Input::ReleaseKey(KeyCode::W);
  EXPECT_GT(car->Controller()->Throttle(), 0.5f);

  Tap(KeyCode::E);
  ASSERT_FALSE(runtime->IsDriving());
  EXPECT_FALSE(sync->LocalDriving());
  EXPECT_TRUE(body->GetComponent<engine::Renderer>()->enabled());
  EXPECT_FALSE(hat->GetComponent<engine::Renderer>()->enabled());  // its own earlier state
  EXPECT_TRUE(player->GetComponent<engine::CharacterController>()->enabled());
  EXPECT_EQ(player->transform()->parent(), nullptr);
  // The exit point is free, so the safe exit takes it (grounded).
  const Vector3 exit = car->ExitPoint()->position();
  EXPECT_NEAR(player->transform()->position().x, exit.x, 0.05f);
  EXPECT_NEAR(player->transform()->position().z, exit.z, 0.05f);
  EXPECT_EQ(status->text(), "ON FOOT");
  EXPECT_TRUE(log().Contains("QAM_VEHICLE_EXIT name=Car pos="));
}

TEST_F(QamVorudodoGameplayRuntimeTest, OnlineTheSeatIsAskedForAndBusyOccupiedOrTimedOutLeavesThePlayerOnFoot) {
  MakePlayer();
  Step();
  Zor::Testing::GoOnline("me", "match-1");
  auto* fake = engine::GameObject::Create("Relay")->AddComponent<Networking::testing::FakeNetworkTransport>().get();

  // No connected relay: refused at once.
  QamDriveableVehicleRuntime* car = MakeCar("Car", {3, 0, 0});
  fake->connected = false;
  runtime->ToggleNearestVehicle();
  auto* sync = car->GetComponent<Networking::NetworkVehicleSync>();
  ASSERT_NE(sync, nullptr);  // added before the request
  EXPECT_FALSE(runtime->IsVehicleEnterPending());
  EXPECT_EQ(status->text(), "VEHICLE BUSY");

  // Refused by the relay.
  fake->connected = true;
  // A refused attempt uses up the cooldown as well; without this wait the next toggle would be
  // ignored and no new request would go out.
  PassCooldown();
  runtime->ToggleNearestVehicle();
  EXPECT_TRUE(runtime->IsVehicleEnterPending());
  EXPECT_EQ(status->text(), "ENTERING VEHICLE...");
  sync->HandleSeat(Networking::testing::MakeSeatEvent("me", sync->VehicleId(), true, false));
  EXPECT_FALSE(runtime->IsVehicleEnterPending());
  EXPECT_FALSE(runtime->IsDriving());
  EXPECT_EQ(status->text(), "VEHICLE OCCUPIED");

  // Never answered: the request times out like a refusal.
  PassCooldown();
  runtime->ToggleNearestVehicle();
  EXPECT_TRUE(runtime->IsVehicleEnterPending());
  RunFor(Networking::NetworkVehicleSync::SeatAnswerTimeout + 0.5);
  EXPECT_FALSE(runtime->IsVehicleEnterPending());
  EXPECT_FALSE(runtime->IsDriving());
  EXPECT_EQ(status->text(), "VEHICLE OCCUPIED");

  // Accepted.
  PassCooldown();
  runtime->ToggleNearestVehicle();
  // The answer names the local player and carries true as its last argument, where the refusal
  // above carried false. The entry is completed inside the answer's handler, so the player is
  // driving before another frame runs.
  sync->HandleSeat(Networking::testing::MakeSeatEvent("me", sync->VehicleId(), true, true));
  EXPECT_TRUE(runtime->IsDriving());
  EXPECT_TRUE(sync->LocalDriving());
}

TEST_F(QamVorudodoGameplayRuntimeTest, SafeExitAvoidsAWallAndFallsBackAboveTheCarWhenAllIsBlocked) {
  QamDriveableVehicleRuntime* car = MakeCar("Car", {0, 0, 0}, false);
  // Keeps the car fixed at the origin, since the expected positions are measured from it and a
  // settling body would shift them.
  car->GetComponent<engine::Rigidbody>()->SetIsKinematic(true);
  Step();
  Vector3 position;
  Quaternion rotation;
  // Nothing around: the right side, grounded 0.05 m above the floor; the car's own collider never blocks.
  ASSERT_TRUE(car->TryGetSafeExit(position, rotation));
  ExpectNear(position, {2.4f, 0.05f, 0});
  // Walls taller than the probe: a wall on the right gives the left, then behind, and all four blocked give false
  // 1.2 m above the car.
  struct Row {
    const char* wall;
    Vector3 center, size;
    bool found;
    Vector3 expected;
  };
  // The walls add up, because none is removed between rows: each row blocks one more side, and the
  // search moves on in the order right, left, behind, ahead. The side walls span 1.9 to 2.9 from
  // the centre line, so they leave the spots at x 0 open. In the last row the position is still
  // written although the answer is false.
  const std::vector<Row> rows = {
      {"right", {2.4f, 4, 0}, {1, 8, 8}, true, {-2.4f, 0.05f, 0}},
      {"left", {-2.4f, 4, 0}, {1, 8, 8}, true, {0, 0.05f, -2.6f}},
      {"behind", {0, 4, -2.6f}, {8, 8, 1}, true, {0, 0.05f, 2.6f}},
      {"ahead", {0, 4, 2.6f}, {8, 8, 1}, false, {0, 1.2f, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.wall);
    Zor::Testing::MakeBlock(r.wall, r.center, r.size);
    Step();
    EXPECT_EQ(car->TryGetSafeExit(position, rotation), r.found);
    ExpectNear(position, r.expected);
  }
}

// ---- combat feedback ----

TEST_F(QamVorudodoGameplayRuntimeTest, TheAmmunitionLineWithAndWithoutWeaponOrInventory) {
  MakePlayer();
  Step();
  // Without a weapon the line falls back to the name RIFLE and an empty magazine, and without an
  // inventory the reserve shown is starterReserveAmmo, 180 by default.
  EXPECT_EQ(ammo->text(), "RIFLE  [AUTO]     0  |  180");
  engine::DestroyImmediate(player);

  MakePlayer();
  AddRifle(false);
  Step();
  EXPECT_EQ(ammo->text(), "ASSAULT RIFLE  [AUTO]     " + std::to_string(rifle->AmmoInMagazine()) + "  |  180");
  engine::DestroyImmediate(player);

  MakePlayer();
  AddRifle(true);
  // Set after the wiring but before the first frame: the start hands this amount to the inventory,
  // and from then on the label shows the inventory's reserve.
  runtime->starterReserveAmmo = 90;
  Step();
  EXPECT_EQ(inventory->GetReserveAmmoForActiveWeapon(), 90);
  EXPECT_NE(ammo->text().find("  |  90"), std::string::npos);
}

TEST_F(QamVorudodoGameplayRuntimeTest, ReloadRequestsAreGatedAndTheTimedReloadRunsOnRealTime) {
  MakePlayer();
  AddRifle(true);
  // Deliberately below the 0.1 s minimum: the magazine must be unchanged after 0.08 s and full
  // after 0.12 s. A wait of the configured 0.05 s would fail the first check.
  config->reloadSeconds = 0.05f;
  Step();
  // Full magazine: refused.
  runtime->PressMobileReload();
  EXPECT_TRUE(log().Contains("QAM_RELOAD_REQUEST started=False"));
  // Removes the refusal just logged, or the later check for started=False would pass on this old
  // line.
  log().Clear();

  // Fire a few rounds, then reload under a slowed game clock.
  runtime->SetMobileFire(true);
  RunFor(0.5);
  runtime->SetMobileFire(false);
  Step();
  const int mag = rifle->AmmoInMagazine();
  ASSERT_LT(mag, rifle->MagazineCapacity());
  // At a tenth of the speed, 0.12 s of real time is only 0.012 s of game time, so a reload timed
  // by the game clock could not finish within the waits below.
  engine::Time::SetTimeScale(0.1f);
  runtime->PressMobileReload();
  EXPECT_TRUE(log().Contains("QAM_RELOAD_REQUEST started=True mag=" + std::to_string(mag)));
  EXPECT_EQ(status->text(), "RELOADING...");
  runtime->PressMobileReload();  // during the reload
  EXPECT_TRUE(log().Contains("QAM_RELOAD_REQUEST started=False"));
  RunFor(0.08);  // real time: still waiting for the 0.1 s floor
  EXPECT_EQ(rifle->AmmoInMagazine(), mag);
  RunFor(0.04);
  EXPECT_EQ(rifle->AmmoInMagazine(), rifle->MagazineCapacity());
  EXPECT_TRUE(log().Contains("QAM_RELOAD_FINISHED mag=" + std::to_string(rifle->MagazineCapacity())));
  EXPECT_TRUE(log().Contains(" filled=True"));
  EXPECT_EQ(status->text(), "READY");
  engine::Time::SetTimeScale(1.0f);

  // No reserve: refused.
  inventory->ConfigureStarterLoadout(rifle, nullptr, 0, 0, 0);
  runtime->SetMobileFire(true);
  // Rounds are fired first so that a full magazine cannot be the reason for the refusal; only the
  // missing reserve is left.
  RunFor(0.3);
  runtime->SetMobileFire(false);
  log().Clear();
  runtime->PressMobileReload();
  EXPECT_TRUE(log().Contains("QAM_RELOAD_REQUEST started=False"));
}

TEST_F(QamVorudodoGameplayRuntimeTest, HitMarkersStatusRoundingAndPickupTexts) {
  MakePlayer();
  AddRifle(true);
  Step();
  struct Row {
    float damage;
    bool killed;
    const char* markerText;
    int size;
    const char* statusText;
    float markerSeconds;
  };
  // Halves round to the even number, so 12.5 shows as 12 and 13.5 as 14. Each marker is checked
  // 0.05 s before and 0.05 s after its end, which for a kill means 0.37 s and 0.47 s.
  for (const Row& r : std::vector<Row>{{12.5f, false, "+", 32, "HIT  -12", 0.2f},
                                       {13.5f, false, "+", 32, "HIT  -14", 0.2f},
                                       {40.0f, true, "X", 38, "ELIMINATED", 0.42f}}) {
    SCOPED_TRACE(r.statusText);
    rifle->HitConfirmed.Raise(r.damage, Vector3(1, 2, 3), r.killed);
    EXPECT_EQ(marker->text(), r.markerText);
    EXPECT_EQ(marker->fontSize(), r.size);
    EXPECT_EQ(status->text(), r.statusText);
    RunFor(r.markerSeconds - 0.05f);
    EXPECT_EQ(marker->text(), r.markerText);
    RunFor(0.1);
    EXPECT_EQ(marker->text(), "");
  }
  EXPECT_TRUE(log().Contains("QAM_HIT_CONFIRM damage=40 killed=True point=(1.00, 2.00, 3.00)"));

  auto item = std::make_shared<Inventory::InventoryItem>();
  item->type = Inventory::InventoryItemType::Ammo;
  item->ammoAmount = 30;
  item->displayName = "Rifle ammo";
  inventory->ItemPickedUp.Raise(item);
  EXPECT_EQ(status->text(), "RIFLE AMMO +30");
  item->displayName = "  ";
  inventory->ItemPickedUp.Raise(item);
  EXPECT_EQ(status->text(), "LOOT +30");
  // The amount of 30 is still set on the item, so its absence from the text shows that the item's
  // type decides whether a number is added.
  item->type = Inventory::InventoryItemType::Armor;
  inventory->ItemPickedUp.Raise(item);
  EXPECT_EQ(status->text(), "LOOT");
  EXPECT_TRUE(log().Contains("QAM_LOOT_PICKUP item=LOOT +30 reserve="));
}

TEST_F(QamVorudodoGameplayRuntimeTest, AShotKicksTheCameraWithDefaultsAndThePitchStaysClamped) {
  MakePlayer();
  AddRifle(false);
  Step();
  const float pitch0 = runtime->Pitch();
  const float yaw0 = runtime->Yaw();
  // Raising the event runs only the feedback and fires no round. The kick is the weapon's recoil
  // times cameraRecoilScale, 0.62; the sideways part may go either way, so only its size is
  // bounded.
  rifle->ShotFired.Raise(Vector3::zero(), Vector3::forward());
  EXPECT_NEAR(runtime->Pitch(), pitch0 - rifle->CurrentVerticalRecoil() * 0.62f, 1e-4f);
  EXPECT_LE(std::fabs(runtime->Yaw() - yaw0), rifle->CurrentHorizontalRecoil() * 0.62f + 1e-4f);
  EXPECT_TRUE(log().Contains("QAM_SHOT mag="));
  // With the weapon and its configuration gone the kick is vertical 1, horizontal 0.35.
  runtime->weapon = nullptr;
  runtime->weaponConfig = nullptr;
  runtime->pitch = 10.0f;
  const float yaw1 = runtime->Yaw();
  rifle->ShotFired.Raise(Vector3::zero(), Vector3::forward());
  EXPECT_NEAR(runtime->Pitch(), 10.0f - 0.62f, 1e-4f);
  EXPECT_LE(std::fabs(runtime->Yaw() - yaw1), 0.35f * 0.62f + 1e-4f);
  // A hundred kicks of 0.62 would take the pitch from 9.38 to about -52.6, well past the limit of
  // -24.
  for (int i = 0; i < 100; ++i) rifle->ShotFired.Raise(Vector3::zero(), Vector3::forward());
  EXPECT_FLOAT_EQ(runtime->Pitch(), -24.0f);
}

TEST_F(QamVorudodoGameplayRuntimeTest, AShotFlashesTheMuzzleLightBrieflyAndBCyclesTheFireMode) {
  MakePlayer();
  AddRifle(true);
  auto* flashObject = engine::GameObject::Create("Flash", player->transform());
  auto* flash = flashObject->AddComponent<engine::ParticleSystem>().get();
  auto* light = flashObject->AddComponent<engine::Light>().get();
  // Repeats the wiring with the flash and the light added, which still works because no frame has
  // run yet.
  runtime->ConfigureCombat(rifle, inventory, config, nullptr, flash, light);
  light->SetEnabled(false);
  Step();
  rifle->ShotFired.Raise(Vector3::zero(), Vector3::forward());
  EXPECT_TRUE(light->enabled());
  EXPECT_TRUE(flash->isPlaying());
  RunFor(0.1);
  EXPECT_FALSE(light->enabled());  // 0.055 s, switched off by an on-foot frame

  const Combat::WeaponFireMode mode = rifle->FireMode();
  Tap(KeyCode::B);
  ASSERT_NE(rifle->FireMode(), mode);
  // The names are picked by the numeric value of the fire mode, so their order must match the
  // order of the enumeration.
  const char* names[] = {"SEMI", "BURST", "AUTO"};
  EXPECT_EQ(status->text(), std::string("FIRE MODE  ") + names[static_cast<int>(rifle->FireMode())]);
}

// ---- camera ----

TEST_F(QamVorudodoGameplayRuntimeTest, TheOnFootCameraSettlesBehindAndAimingMovesItCloser) {
  MakePlayer();
  // The camera closes in on its target gradually, so the exact pose can be compared only after it
  // has had time to settle.
  RunFor(3.0);
  const Vector3 feet = player->transform()->position();
  const Quaternion view = Quaternion::Euler(runtime->Pitch(), runtime->Yaw(), 0);
  ExpectNear(cam->transform()->position(), feet + view * Vector3(0.72f, 1.72f, -3.15f), 0.02f);
  EXPECT_NEAR(cam->fieldOfView(), 54.0f, 0.05f);
  const Vector3 look = feet + Vector3::up() * 1.47f + view * Vector3::forward() * 28.0f;
  const Vector3 wanted = (look - cam->transform()->position()).normalized();
  // A dot product above 0.9999 allows a deviation of about 0.8 degrees from the line to the look
  // point, which lies 1.47 above the feet and 28 ahead.
  EXPECT_GT(Vector3::Dot(cam->transform()->forward(), wanted), 0.9999f);
  runtime->SetMobileAim(true);
  RunFor(3.0);
  ExpectNear(cam->transform()->position(), feet + view * Vector3(0.72f, 1.72f, -2.48f), 0.02f);
  EXPECT_NEAR(cam->fieldOfView(), 47.0f, 0.05f);
}

TEST_F(QamVorudodoGameplayRuntimeTest, ThePlaneAndParachuteCamerasAndAZeroStepOrDirectionChangeNothing) {
  MakePlayer();
  AddDropPhase(true);
  // The camera offset is expected to pass through the plane's full transform, so at this scale it
  // doubles to (15, 10.4, -30) in the plane's axes. At scale 1 a version that ignored scaling
  // would give the same position.
  plane->transform()->SetLocalScale({2, 2, 2});
  Step();
  plane->SetEnabled(false);  // held mid-route so that the camera settles
  RunFor(3.0);
  ASSERT_TRUE(runtime->IsAboardDropPlane());
  ExpectNear(cam->transform()->position(), plane->transform()->TransformPoint({7.5f, 5.2f, -15.0f}), 0.1f);
  EXPECT_NEAR(cam->fieldOfView(), 63.0f, 0.05f);

  // A frame with no unscaled time leaves the camera where it is.
  const Vector3 before = cam->transform()->position();
  const Quaternion turned = cam->transform()->rotation();
  Step(0.0f);
  ExpectNear(cam->transform()->position(), before, 1e-5f);
  EXPECT_GT(std::fabs(Quaternion::Dot(cam->transform()->rotation(), turned)), 0.99999f);

  runtime->JumpFromDropPlane();
  chute->freeFallSpeed = 0.0f;  // hang in the air
  RunFor(2.0);
  ASSERT_TRUE(runtime->IsParachuting());
  const Vector3 p = player->transform()->position();
  // Under the parachute the view is tilted by a fixed 12 degrees and takes only the yaw from the
  // player, unlike on foot, where the pitch counts too.
  ExpectNear(cam->transform()->position(), p + Quaternion::Euler(12, runtime->Yaw(), 0) * Vector3(0.8f, 1.85f, -8.5f),
             0.05f);
  EXPECT_NEAR(cam->fieldOfView(), 60.0f, 0.05f);

  // A look point on the camera itself (target and look point coincide): the rotation is kept.
  const Vector3 lookPoint = p + Vector3::up() * 1.2f + player->transform()->forward() * 2.5f;
  // Undoing the camera's own turn makes its target equal the look point. The camera is then put on
  // that point, so the direction to look in has zero length and gives no rotation to turn to.
  runtime->parachuteCameraOffset = Quaternion::Inverse(Quaternion::Euler(12, runtime->Yaw(), 0)) * (lookPoint - p);
  cam->transform()->SetPositionAndRotation(lookPoint, Quaternion::Euler(10, 20, 0));
  const Quaternion kept = cam->transform()->rotation();
  Step();
  // The absolute value is needed because a quaternion and its negative describe the same rotation.
  EXPECT_GT(std::fabs(Quaternion::Dot(cam->transform()->rotation(), kept)), 0.99999f);
}

}  // namespace
}  // namespace Zor::BattleRoyale
