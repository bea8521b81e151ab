/*
 * Checks the seeded choice of zone and path, the placing of the route, the point-of-interest
 * lookup and the markers built from it. The selection tests run a second generator with the same
 * seed and repeat the draws in the expected order, so they catch a changed seed text as well as a
 * changed draw order. Make prepares the scene, and because the coordinator acts while waking, the
 * results can be read as soon as it returns.
 */
#include "world/MapRuntimeCoordinator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "match/DropPlaneController.h"
#include "match/SeededRandom.h"
#include "player/testing/LootTestScene.h"
#include "world/PoiMarkerProvider.h"
#include "world/testing/MapRuntimeScene.h"

namespace Zor::World {
namespace {

using engine::Vector3;

MapPoiDefinition Poi(const std::string& id, const Vector3& center, float radius, bool hot = false) {
  MapPoiDefinition poi = Testing::MakePoi(id, center, radius);
  poi.hotDrop = hot;
  return poi;
}

std::shared_ptr<MapDefinition> MapWith(int zones, int paths) {
  auto map = std::make_shared<MapDefinition>();
  for (int i = 0; i < zones; ++i) map->safeZonePresets.push_back({"zone" + std::to_string(i), {}, 950, 40});
  for (int i = 0; i < paths; ++i) {
    // Each path differs in its ends and altitude: path1 runs from x -200 to z 100 at 201 m. The y
    // values 5 and 7 are unlike any altitude here, so using them for the route by mistake would
    // show up.
    map->flightPaths.push_back({"path" + std::to_string(i), {-100.0f * (i + 1), 5, -50}, {100, 7, 50.0f * (i + 1)},
                                200.0f + i});
  }
  return map;
}

class MapRuntimeCoordinatorTest : public engine::testing::EngineTest {
 protected:
  // The coordinator acts at its creation; the map and the route are set before it wakes.
  MapRuntimeCoordinator* Make(std::shared_ptr<MapDefinition> map, bool withRoute = true) {
    // The callback fills in the references before the coordinator wakes; set afterwards, they
    // would be missed by the single ApplyFlightPath call in Awake.
    return Testing::MakeCoordinator(std::move(map), [&](MapRuntimeCoordinator& coordinator) {
      if (!withRoute) return;
      auto* planeObject = engine::GameObject::Create("Plane");
      plane = planeObject->AddComponent<BattleRoyale::DropPlaneController>().get();
      // With its own start switched off, a flying plane proves that the coordinator started it.
      plane->startOnEnable = false;
      coordinator.plane = plane;
      coordinator.routeStart = engine::GameObject::Create("RouteStart")->transform();
      coordinator.routeEnd = engine::GameObject::Create("RouteEnd")->transform();
      // Plane and coordinator share the same two transforms, so moving the ends also moves the
      // route the plane holds.
      plane->routeStart = coordinator.routeStart;
      plane->routeEnd = coordinator.routeEnd;
    });
  }
  BattleRoyale::DropPlaneController* plane = nullptr;
};

TEST_F(MapRuntimeCoordinatorTest, OfflineTheZoneTakesTheFirstDrawAndThePathTheSecond) {
  // Pins the hash of "offline|cindrel_island" to a fixed number, so a change to the separator,
  // start value or hash is noticed even if both sides of the later comparisons shift together.
  EXPECT_EQ(MapRuntimeCoordinator::StableSeed("offline", "cindrel_island"), 1010911905);
  BattleRoyale::SeededRandom rng(1010911905);
  // These two draws mirror Awake: zone out of three first, then path out of two from the same
  // generator.
  const int zone = rng.NextBelow(3);
  const int path = rng.NextBelow(2);
  MapRuntimeCoordinator* coordinator = Make(MapWith(3, 2));
  ASSERT_TRUE(coordinator->SelectedZone());
  ASSERT_TRUE(coordinator->SelectedFlightPath());
  EXPECT_EQ(coordinator->SelectedZone()->presetId, "zone" + std::to_string(zone));
  EXPECT_EQ(coordinator->SelectedFlightPath()->presetId, "path" + std::to_string(path));
  // The route ends sit on the chosen path at its altitude, and the plane flies.
  const FlightPathPreset& chosen = *coordinator->SelectedFlightPath();
  // The expected height is the path's altitude, 200 or 201, and not the 5 stored in the start
  // point.
  EXPECT_EQ(coordinator->routeStart->position(), Vector3(chosen.start.x, chosen.altitude, chosen.start.z));
  EXPECT_EQ(coordinator->routeEnd->position(), Vector3(chosen.end.x, chosen.altitude, chosen.end.z));
  EXPECT_TRUE(plane->IsFlying());
}

TEST_F(MapRuntimeCoordinatorTest, WithoutZonePresetsThePathTakesTheFirstDraw) {
  BattleRoyale::SeededRandom rng(MapRuntimeCoordinator::StableSeed("offline", "cindrel_island"));
  // No zone draw is made here, matching a coordinator that skips the draw for an empty preset
  // list.
  const int path = rng.NextBelow(5);
  MapRuntimeCoordinator* coordinator = Make(MapWith(0, 5));
  EXPECT_FALSE(coordinator->SelectedZone());
  ASSERT_TRUE(coordinator->SelectedFlightPath());
  EXPECT_EQ(coordinator->SelectedFlightPath()->presetId, "path" + std::to_string(path));
}

TEST_F(MapRuntimeCoordinatorTest, OnlineTheMatchIdIsTheKey) {
  Zor::Testing::GoOnline("user-1", "room-42");
  // Going online replaces "offline" with the room id as the first half of the seed text, while the
  // map id stays the same.
  BattleRoyale::SeededRandom rng(MapRuntimeCoordinator::StableSeed("room-42", "cindrel_island"));
  const int zone = rng.NextBelow(7);
  MapRuntimeCoordinator* coordinator = Make(MapWith(7, 0));
  ASSERT_TRUE(coordinator->SelectedZone());
  EXPECT_EQ(coordinator->SelectedZone()->presetId, "zone" + std::to_string(zone));
  EXPECT_FALSE(coordinator->SelectedFlightPath());
  EXPECT_FALSE(plane->IsFlying());  // no path: the route is left alone
}

TEST_F(MapRuntimeCoordinatorTest, NothingHappensWithoutAMapOrRouteEnds) {
  // The route and plane exist in this case, so the missing map alone has to keep the plane on
  // hold.
  MapRuntimeCoordinator* none = Make(nullptr);
  EXPECT_FALSE(none->SelectedFlightPath());
  EXPECT_TRUE(none->Pois().empty());
  EXPECT_EQ(none->FindPoi(Vector3::zero()), nullptr);
  EXPECT_FALSE(plane->IsFlying());
  // Without route ends the path is still chosen and readable; just the step that applies it is
  // left out.
  MapRuntimeCoordinator* bare = Make(MapWith(1, 1), false);
  EXPECT_TRUE(bare->SelectedFlightPath());
}

TEST_F(MapRuntimeCoordinatorTest, FindPoiCountsTheSphereBoundaryAndPrefersTheNearerCentre) {
  auto map = MapWith(0, 0);
  // Along z the north sphere covers 40 to 160 and the south sphere -20 to 100. They overlap from
  // 40 to 100, and their centres are equally far from z = 70.
  map->pois.push_back(Poi("north", {0, 0, 100}, 60));
  map->pois.push_back(std::nullopt);  // a missing slot is skipped
  map->pois.push_back(Poi("south", {0, 0, 40}, 60));
  map->pois.push_back(Poi("twin", {0, 0, 40}, 60));  // same centre as south: the earlier wins
  // The broken and negative entries are probed at their exact centres below, where the distance is
  // 0 and a valid radius would match.
  map->pois.push_back(Poi("broken", {500, 0, 500}, std::numeric_limits<float>::quiet_NaN()));
  map->pois.push_back(Poi("negative", {600, 0, 600}, -5));
  MapRuntimeCoordinator* coordinator = Make(map, false);
  auto id = [&](const Vector3& p) {
    const MapPoiDefinition* poi = coordinator->FindPoi(p);
    return poi ? poi->poiId : std::string("none");
  };
  EXPECT_EQ(id({0, 0, 160}), "north");   // exactly on the sphere
  EXPECT_EQ(id({0, 61, 100}), "none");   // 1 m above the top, straight above the centre
  EXPECT_EQ(id({0, 60, 100}), "north");
  EXPECT_EQ(id({0, 0, 75}), "north");    // both contain it; north is nearer
  EXPECT_EQ(id({0, 0, 65}), "south");
  EXPECT_EQ(id({0, 0, 70}), "north");    // equal distances: the earlier entry
  EXPECT_EQ(id({0, 0, 40}), "south");    // twin shares the centre but comes later
  EXPECT_EQ(id({500, 0, 500}), "none");  // a NaN radius holds no point
  EXPECT_EQ(id({600, 0, 600}), "none");  // nor does a negative one
}

TEST_F(MapRuntimeCoordinatorTest, MarkersFollowThePoiSlotsAndLeaveMissingOnesEmpty) {
  auto map = MapWith(0, 0);
  map->pois.push_back(Poi("a", {1, 2, 3}, 50, true));
  map->pois.push_back(std::nullopt);
  map->pois.push_back(Poi("c", {7, 8, 9}, 50));
  MapRuntimeCoordinator* coordinator = Make(map, false);
  auto* provider = engine::GameObject::Create("Markers")->AddComponent<PoiMarkerProvider>().get();
  // Before it has a coordinator the provider must return an empty list.
  EXPECT_TRUE(provider->BuildMarkers().empty());
  provider->mapRuntime = coordinator;
  const auto markers = provider->BuildMarkers();
  // Three slots give three markers: the missing slot yields a blank one, so marker indices stay
  // equal to slot indices.
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[0].id, "a");
  EXPECT_EQ(markers[0].label, "Name a");
  EXPECT_EQ(markers[0].worldPosition, Vector3(1, 2, 3));
  EXPECT_TRUE(markers[0].hotDrop);
  EXPECT_EQ(markers[1].id, "");
  EXPECT_EQ(markers[1].label, "");
  EXPECT_EQ(markers[1].worldPosition, Vector3::zero());
  EXPECT_FALSE(markers[1].hotDrop);
  EXPECT_EQ(markers[2].id, "c");
}

}  // namespace
}  // namespace Zor::World
