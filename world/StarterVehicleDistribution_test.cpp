/*
 * Runs the placement over simple ground blocks and also calls its two static helpers directly. The
 * fixture lays pads under chosen spots, starts the component and lets test time pass; the
 * table-driven cases vary bare spots and cars already present, while the other tests cover timing,
 * the ground rules, the make-up of a car and online replication. Only one test creates the
 * environment root, so the other placement runs must go past the eight-second wait before they
 * find cars.
 */
#include "world/StarterVehicleDistribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkVehicleSync.h"
#include "player/VehicleSeat.h"
#include "player/authored/QamDriveableVehicleRuntime.h"
#include "player/testing/LootTestScene.h"
#include "player/testing/VehicleTestScene.h"
#include "presentation/environment/QamProductionModelMarker.h"

namespace Zor::World {
namespace {

using engine::Vector3;
using Testing::MakeBlock;
using Vehicles::SimpleVehicleController;

// Ends before the number, so a test can count the lines whatever the total, or append the total it
// expects.
constexpr const char* kLogPrefix = "QAM_STAGE7_VEHICLE_DISTRIBUTION count=";

class StarterVehicleDistributionTest : public engine::testing::EngineTest {
 protected:
  // A 6 x 6 m pad whose top lies at `top` under spot `i`.
  static void Pad(int i, float top = 0.0f) {
    const Vector3 spot = StarterVehicleDistribution::Spots[static_cast<std::size_t>(i)];
    MakeBlock("Pad" + std::to_string(i), {spot.x, top - 0.5f, spot.z}, {6, 1, 6});
  }
  // With the default of -1 no index matches and all eight spots get a pad.
  static void PadsExcept(int skipped = -1) {
    for (int i = 0; i < 8; ++i) {
      if (i != skipped) Pad(i);
    }
  }
  void StartPlacement() {
    engine::GameObject::Create("CindrelIsland_Vehicles")->AddComponent<StarterVehicleDistribution>();
    Step();
  }
  // Runs past the 8 s deadline and the following physics step.
  void RunPastDeadline() { RunFor(8.3); }
  // Counts authored cars as well as placed ones.
  static std::vector<SimpleVehicleController*> Vehicles() {
    return engine::FindObjectsOfType<SimpleVehicleController>();
  }
  static void ExpectVehicleAt(int index, int spot) {
    SCOPED_TRACE("vehicle " + std::to_string(index) + " at spot " + std::to_string(spot));
    engine::GameObject* go = engine::GameObject::Find("VorudodoVehicle_" + std::to_string(index));
    // A fatal assertion returns only from this helper; the calling test runs on after a missing
    // car.
    ASSERT_NE(go, nullptr);
    const Vector3 at = StarterVehicleDistribution::Spots[static_cast<std::size_t>(spot)];
    EXPECT_NEAR(go->transform()->position().x, at.x, 0.05f);
    EXPECT_NEAR(go->transform()->position().z, at.z, 0.05f);
    float yaw = go->transform()->eulerAngles().y;
    float expected = StarterVehicleDistribution::Yaws[static_cast<std::size_t>(spot)];
    // Compares within 0 to 360 degrees: the table's -90 becomes 270.
    if (expected < 0) expected += 360.0f;
    EXPECT_NEAR(std::fmod(yaw + 360.0f, 360.0f), expected, 0.5f);
  }
};

struct PlacementCase {
  // Becomes part of the test's name, where gtest accepts only letters, digits and underscores, and
  // no duplicates.
  const char* name;
  int bareSpot;                    // -1: ground at every spot
  int authored;                    // vehicles in the scene before the start
  std::vector<int> expectedSpots;  // spot of each created vehicle, named from index `authored` on
  // False when the target is met beforehand, as the routine then ends ahead of its log line.
  bool logged;
};

class StarterVehicleDistributionPlacementTest : public StarterVehicleDistributionTest,
                                                public testing::WithParamInterface<PlacementCase> {};

TEST_P(StarterVehicleDistributionPlacementTest, FillsUpToFourFromTheSpotsWithGround) {
  const PlacementCase& c = GetParam();
  PadsExcept(c.bareSpot);
  // These cars stand far outside the pads, the nearest at (100, 100), so they cover none of the
  // spots.
  for (int i = 0; i < c.authored; ++i) Testing::MakeTestCar("Authored" + std::to_string(i), {100.0f + 10 * i, 0, 100});
  StartPlacement();
  RunPastDeadline();
  for (std::size_t k = 0; k < c.expectedSpots.size(); ++k) {
    // Names go on from the number of cars present: with two authored, the first new one is
    // VorudodoVehicle_2 at spot 0.
    ExpectVehicleAt(c.authored + static_cast<int>(k), c.expectedSpots[k]);
  }
  EXPECT_EQ(static_cast<int>(Vehicles().size()), c.authored + static_cast<int>(c.expectedSpots.size()));
  EXPECT_EQ(log().CountContaining(kLogPrefix), c.logged ? 1 : 0);
  // The logged figure is the total including authored cars, so TwoAuthored also reports 4 after
  // making only two.
  if (c.logged) EXPECT_TRUE(log().Contains(std::string(kLogPrefix) + "4"));
}

// Spots 5 to 7 have ground in each row but stay empty, because the target is reached by spot 4 at
// the latest.
INSTANTIATE_TEST_SUITE_P(Layouts, StarterVehicleDistributionPlacementTest,
                         testing::Values(PlacementCase{"EmptyScene", -1, 0, {0, 1, 2, 3}, true},
                                         PlacementCase{"TwoAuthored", -1, 2, {0, 1}, true},
                                         PlacementCase{"SpotOneBare", 1, 0, {0, 2, 3, 4}, true},
                                         PlacementCase{"FourPresent", -1, 4, {}, false}),
                         [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST_F(StarterVehicleDistributionTest, GroundIsTheHighestUpFacingHitAtMostFiveMetresHigh) {
  Pad(0, 0.0f);
  MakeBlock("Roof", {-2, 5.5f, 34}, {6, 1, 6});  // top at 6: too high
  Vector3 at;
  ASSERT_TRUE(StarterVehicleDistribution::TryResolveGround({-2, 34}, at));
  EXPECT_NEAR(at.y, 0.08f, 1e-4f);
  EXPECT_EQ(at.x, -2.0f);
  EXPECT_EQ(at.z, 34.0f);

  MakeBlock("Deck", {-2, 2.5f, 34}, {6, 1, 6});  // top at 3: the highest usable hit
  auto* trigger = MakeBlock("Trigger", {-2, 4, 34}, {6, 1, 6});
  // Its top at 4.5 is above the deck and within the height limit; only the trigger flag keeps it
  // from winning.
  trigger->GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
  ASSERT_TRUE(StarterVehicleDistribution::TryResolveGround({-2, 34}, at));
  EXPECT_NEAR(at.y, 3.08f, 1e-4f);

  // Only a roof, or only a steep slope: no ground.
  MakeBlock("OnlyRoof", {40, 5.5f, 40}, {6, 1, 6});
  EXPECT_FALSE(StarterVehicleDistribution::TryResolveGround({40, 40}, at));
  auto* slope = MakeBlock("Slope", {60, 0, 60}, {6, 1, 6});
  // At 50 degrees the upward part of the normal is cos 50 = 0.64, below the required 0.72.
  slope->transform()->SetRotation(engine::Quaternion::Euler(0, 0, 50));
  EXPECT_FALSE(StarterVehicleDistribution::TryResolveGround({60, 60}, at));
  EXPECT_FALSE(StarterVehicleDistribution::TryResolveGround({300, 300}, at));
}

TEST_F(StarterVehicleDistributionTest, ARoofOverASpotIsSkipped) {
  PadsExcept(0);
  MakeBlock("Roof", {-2, 5.5f, 34}, {6, 1, 6});
  StartPlacement();
  RunPastDeadline();
  // Spot 0 offers only a top at 6 m, over the limit of 5, so each car moves on by one spot: car 0
  // to spot 1, car 3 to spot 4.
  ExpectVehicleAt(0, 1);
  ExpectVehicleAt(3, 4);
}

TEST_F(StarterVehicleDistributionTest, WaitsEightSecondsOfRealTimeForTheEnvironment) {
  PadsExcept();
  StartPlacement();
  // Stops just short of the 8 s limit; the further 0.3 s leaves room for the last 0.1 s poll and
  // the physics step after it.
  RunFor(7.9);
  EXPECT_TRUE(Vehicles().empty());
  RunFor(0.3);
  EXPECT_EQ(Vehicles().size(), 4u);
}

TEST_F(StarterVehicleDistributionTest, PlacesRightAfterTheEnvironmentRootAppears) {
  PadsExcept();
  StartPlacement();
  RunFor(3.0);
  EXPECT_TRUE(Vehicles().empty());
  engine::GameObject::Create("QAM_PRODUCTION_ENVIRONMENT");
  // One poll interval plus two sixtieths of a second, about 0.133 s, covers the poll that sees the
  // root and the physics step that follows.
  RunFor(0.1 + 2.0 / 60.0);
  EXPECT_EQ(Vehicles().size(), 4u);
  EXPECT_TRUE(log().Contains(std::string(kLogPrefix) + "4"));
}

TEST_F(StarterVehicleDistributionTest, CreateVehicleBuildsTheWholeCar) {
  // Registers a minimal model under the path the visual step loads, so that its attachment can be
  // checked without real assets.
  engine::Resources::RegisterTemplate("QAM/Vehicles/T12Driveable", [] {
    engine::GameObject* root = engine::GameObject::Create("T12");
    engine::RenderPrimitives::AddRenderer(engine::GameObject::Create("Body", root->transform()),
                                          engine::PrimitiveType::Cube);
    return root;
  });
  SimpleVehicleController* car = StarterVehicleDistribution::CreateVehicle(7, {3, 0.08f, 4}, 90.0f);
  engine::GameObject* go = car->gameObject();
  EXPECT_EQ(go->name(), "VorudodoVehicle_7");
  EXPECT_EQ(go->transform()->parent(), nullptr);
  EXPECT_NEAR(go->transform()->eulerAngles().y, 90.0f, 1e-3f);

  const std::vector<engine::Component*> parts = go->components();
  std::vector<std::string> names;
  for (engine::Component* c : parts) names.emplace_back(c->TypeName());
  // Compared as an ordered list, this fixes both the exact set of components and the order in
  // which they are added; offline, no sync component belongs in it.
  EXPECT_EQ(names, (std::vector<std::string>{"Transform", "BoxCollider", "Rigidbody", "SimpleVehicleController",
                                             "VehicleSeat", "QamDriveableVehicleRuntime"}));
  auto* box = go->GetComponent<engine::BoxCollider>();
  EXPECT_EQ(box->size(), Vector3(2.15f, 2.05f, 4.8f));
  EXPECT_EQ(box->center(), Vector3(0, 1.03f, 0));
  auto* body = go->GetComponent<engine::Rigidbody>();
  EXPECT_FLOAT_EQ(body->mass(), 2200.0f);
  // The body was set up first (0.25 / 2); the controller, added after it, applies its own damping.
  EXPECT_FLOAT_EQ(body->drag(), 0.14f);
  EXPECT_FLOAT_EQ(body->angularDrag(), 1.15f);
  EXPECT_EQ(body->interpolation(), engine::RigidbodyInterpolation::Interpolate);
  EXPECT_EQ(body->collisionDetectionMode(), engine::CollisionDetectionMode::ContinuousSpeculative);

  engine::Transform* seat = go->transform()->Find("DriverSeat");
  engine::Transform* exit = go->transform()->Find("DriverExit");
  ASSERT_TRUE(seat && exit);
  EXPECT_EQ(seat->localPosition(), Vector3(-0.42f, 1.25f, -0.1f));
  EXPECT_EQ(exit->localPosition(), Vector3(-1.85f, 0.1f, 0));
  auto* vehicleSeat = go->GetComponent<Vehicles::VehicleSeat>();
  EXPECT_EQ(vehicleSeat->Vehicle(), car);
  EXPECT_EQ(vehicleSeat->SeatPoint(), seat);
  EXPECT_EQ(vehicleSeat->ExitPoint(), exit);
  auto* marker = go->GetComponent<BattleRoyale::QamDriveableVehicleRuntime>();
  // The marker must refer to the same controller and child points as the seat.
  EXPECT_EQ(marker->Controller(), car);
  EXPECT_EQ(marker->SeatPoint(), seat);
  EXPECT_EQ(marker->ExitPoint(), exit);

  engine::Transform* model = go->transform()->Find("QAM_PRODUCTION_VEHICLE");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->gameObject()->GetComponent<Presentation::QamProductionModelMarker>()->SourcePath(),
            "QAM/Vehicles/T12Driveable");
  EXPECT_TRUE(log().Contains("QAM_STAGE7_VEHICLE_VISUAL_APPLIED owner=VorudodoVehicle_7"));
}

TEST_F(StarterVehicleDistributionTest, InAnOnlineMatchEveryPlacedCarReplicates) {
  // Made before going online, this car is the control: the installer call in CreateVehicle leaves
  // it without a sync component.
  Vehicles::SimpleVehicleController* offline = StarterVehicleDistribution::CreateVehicle(0, {0, 0, 0}, 0.0f);
  EXPECT_EQ(offline->GetComponent<Networking::NetworkVehicleSync>(), nullptr);
  Zor::Testing::GoOnline("me", "match-1");
  Vehicles::SimpleVehicleController* online = StarterVehicleDistribution::CreateVehicle(1, {10, 0, 0}, 0.0f);
  auto* sync = online->GetComponent<Networking::NetworkVehicleSync>();
  ASSERT_NE(sync, nullptr);
  // The network id equals the object's name, so changing the name prefix or the index order also
  // changes the id under which a car replicates.
  EXPECT_EQ(sync->VehicleId(), "VorudodoVehicle_1");
}

}  // namespace
}  // namespace Zor::World
