/*
 * Builds navigation meshes from small box scenes and checks sampling, pathfinding, prebuilt data
 * and clearing through NavMesh. Box and FloorWithWall lay out the colliders; a test then builds
 * and asks for paths or samples whose expected numbers follow from the box sizes. Agent radius and
 * voxel rounding shift the mesh a little, so positions and lengths are compared with a tolerance.
 * Whether an obstacle blocks shows in the path: it turns partial or bends around the obstacle.
 */
#include "engine/nav/NavMesh.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshService.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsPrimitives.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class NavMeshTest : public testing::EngineTest {
 protected:
  // `position` is the box's centre and `size` its full edge lengths. No Rigidbody is added, so the
  // collider counts as static for a scene-wide build.
  BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    BoxCollider* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }
  // A 20 m x 20 m floor (top at y = 0) with a wall across its middle from z = -7 to z = 7.
  void FloorWithWall() {
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    Box("wall", {0, 1, 0}, {0.5f, 2, 14});
  }
};

TEST_F(NavMeshTest, APathGoesAroundTheWall) {
  FloorWithWall();
  ASSERT_TRUE(NavMesh::Build());
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
  // Start, at least one turn and the end: a straight line through the wall would have only two
  // corners.
  ASSERT_GE(path.corners().size(), 3u);
  EXPECT_NEAR(path.corners().front().x, -5.0f, 0.2f);
  EXPECT_NEAR(path.corners().back().x, 5.0f, 0.2f);
  EXPECT_NEAR(path.corners().back().z, 0.0f, 0.2f);
  // It rounds an end of the wall, at least the agent radius beyond it.
  float farthest = 0.0f;
  for (const Vector3& c : path.corners()) farthest = std::max(farthest, std::fabs(c.z));
  EXPECT_GE(farthest, 7.0f + 0.4f);
  // Two equal legs from x = -5 to the wall's line and on to x = 5, turning at z = 7.5: 2 * sqrt(25
  // + 56.25) is about 18.03 m, so the length must lie between about 17.5 and 19.5.
  const float straight = 2.0f * std::sqrt(5.0f * 5.0f + 7.5f * 7.5f);
  EXPECT_GT(path.length(), straight - 0.5f);
  EXPECT_LT(path.length(), straight + 1.5f);
  // No corner lies inside the wall.
  for (const Vector3& c : path.corners()) EXPECT_FALSE(std::fabs(c.x) < 0.5f && std::fabs(c.z) < 7.0f);
}

TEST_F(NavMeshTest, SamplePositionSnapsAPointAboveTheFloorAndMissesFarOnes) {
  FloorWithWall();
  ASSERT_TRUE(NavMesh::Build());
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({3, 1.5f, 4}, hit, 2.0f, NavMesh::AllAreas));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.x, 3.0f, 0.05f);
  EXPECT_NEAR(hit.position.z, 4.0f, 0.05f);
  // Height gets a wider tolerance than x and z because voxelisation rounds it.
  EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
  EXPECT_NEAR(hit.distance, 1.5f, 0.15f);
  EXPECT_EQ(hit.mask, 1);
  // The point is 5 m above the floor with a reach of 2 m. The same `hit` is passed again to show
  // that a miss resets it.
  EXPECT_FALSE(NavMesh::SamplePosition({3, 5, 4}, hit, 2.0f, NavMesh::AllAreas));
  EXPECT_FALSE(hit.hit);
  EXPECT_FALSE(NavMesh::SamplePosition({3, 0, 4}, hit, 2.0f, 0));  // no area selected
  // A point inside the wall snaps beside it, kept an agent radius away.
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 3.0f, NavMesh::AllAreas));
  // The wall's half thickness of 0.25 plus 0.4 of clearance, so at least 0.65 m from its centre
  // line.
  EXPECT_GE(std::fabs(hit.position.x), 0.25f + 0.4f);
}

TEST_F(NavMeshTest, WithoutAMeshNothingIsFound) {
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 10.0f, NavMesh::AllAreas));
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
  EXPECT_TRUE(path.corners().empty());
  FloorWithWall();
  ASSERT_TRUE(NavMesh::Build());
  // z = 9 lies past the wall's end at 7 and 1 m inside the floor's edge, so this point is on the
  // mesh until Clear.
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 9}, hit, 1.0f, NavMesh::AllAreas));
  NavMesh::Clear();
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 9}, hit, 1.0f, NavMesh::AllAreas));
}

TEST_F(NavMeshTest, AnUnreachableTargetGivesAPartialPath) {
  Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  // A closed pen around (6, 0, 6).
  Box("n", {6, 1, 8}, {5, 2, 0.5f});
  // The four walls overlap at the corners, leaving an inside of x 4 to 8 and z 4.25 to 7.75 with
  // no gap to the outside.
  Box("s", {6, 1, 4}, {5, 2, 0.5f});
  Box("e", {8.25f, 1, 6}, {0.5f, 2, 4.5f});
  Box("w", {3.75f, 1, 6}, {0.5f, 2, 4.5f});
  ASSERT_TRUE(NavMesh::Build());
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, -5}, {6, 0, 6}, NavMesh::AllAreas, path));
  // Inside the pen is walkable but cut off: the path ends on the reachable side, as near as it gets.
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
  // The nearest inner wall face is 1.75 m from the target, so an end more than 1.5 m away fits a
  // path that stopped outside the pen.
  EXPECT_GT(Vector3::Distance(path.corners().back(), {6, 0, 6}), 1.5f);
  // A start far from the mesh has no path.
  EXPECT_FALSE(NavMesh::CalculatePath({-5, 30, -5}, {0, 0, 0}, NavMesh::AllAreas, path));
  // The path object still held the partial result from before; a failed call must overwrite it.
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
}

TEST_F(NavMeshTest, BuildUsesStaticCollidersOfTheActiveSceneOnly) {
  Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  // Each of the four obstacles is 20 m long in z, the floor's full width, so any one of them in
  // the build would cut the floor in two and make the path partial.
  BoxCollider* trigger = Box("trigger", {0, 1, 0}, {0.5f, 2, 20});
  trigger->SetIsTrigger(true);
  BoxCollider* moving = Box("crate", {5, 1, 0}, {0.5f, 2, 20});
  moving->gameObject()->AddComponent<Rigidbody>()->SetIsKinematic(true);
  BoxCollider* disabled = Box("off", {-5, 1, 0}, {0.5f, 2, 20});
  disabled->SetEnabled(false);
  BoxCollider* persistent = Box("kept", {-2, 1, 0}, {0.5f, 2, 20});
  DontDestroyOnLoad(persistent->gameObject());
  ASSERT_TRUE(NavMesh::Build());
  // None of them splits the floor: a straight path crosses all four lines.
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-8, 0, 0}, {8, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
  // From x = -8 to x = 8 is 16 m; any detour would make it longer.
  EXPECT_NEAR(path.length(), 16.0f, 0.3f);
}

TEST_F(NavMeshTest, BuildFromAGivenSetAndAFailedBuildKeepsTheOldMesh) {
  BoxCollider* floor = Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  // As long as the floor is wide, so once it is built in there is no way around.
  BoxCollider* wall = Box("wall", {0, 1, 0}, {0.5f, 2, 20});
  wall->SetEnabled(false);
  std::array<Collider*, 2> set{floor, wall};
  ASSERT_TRUE(NavMesh::Build({}, set));
  // The set is used as given: the disabled wall blocks.
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
  // Nothing to build from: an error, and the previous mesh stays.
  std::array<Collider*, 0> none{};
  // An empty set means no colliders at all; it does not fall back to those of the scene.
  EXPECT_FALSE(NavMesh::Build({}, none));
  EXPECT_TRUE(log().Contains("NavMesh.Build failed", LogType::Error));
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({-5, 0, 0}, hit, 1.0f, NavMesh::AllAreas));
}

TEST_F(NavMeshTest, SettingsShapeTheMesh) {
  Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  Box("ledge", {5, 0.25f, 0}, {4, 0.5f, 4});  // 0.5 m high
  NavMeshBuildSettings low;
  // The ledge's top is at y = 0.5, so a climb of 0.3 cannot step onto it while 0.6 below can.
  low.agentClimb = 0.3f;
  ASSERT_TRUE(NavMesh::Build(low));
  NavMeshPath path;
  // The return value is left unchecked, since a partial path also returns true; the status is what
  // matters.
  NavMesh::CalculatePath({-5, 0, 0}, {5, 0.5f, 0}, NavMesh::AllAreas, path);
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
  NavMeshBuildSettings high;
  high.agentClimb = 0.6f;
  ASSERT_TRUE(NavMesh::Build(high));
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0.5f, 0}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
  // The voxel size was not set, so this is the automatic value that was filled in, about 0.167 m.
  EXPECT_NEAR(NavMeshService::Get().settings().voxelSize, 0.5f / 3.0f, 1e-6f);
}

TEST_F(NavMeshTest, FlatMeshCollidersAreWalkable) {
  GameObject* plane = GameObject::Create("plane");
  // A surface without thickness, unlike the boxes elsewhere: it must be rasterised from its
  // upward-facing triangles alone.
  PhysicsPrimitives::AddCollider(plane, PrimitiveType::Plane);
  plane->transform()->SetPosition({0, 2, 0});
  ASSERT_TRUE(NavMesh::Build());
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({1, 2.5f, 1}, hit, 1.0f, NavMesh::AllAreas));
  EXPECT_NEAR(hit.position.y, 2.0f, 0.15f);
}

TEST_F(NavMeshTest, BuiltDataLoadsWithoutRebuildingAndOutlivesTheMesh) {
  FloorWithWall();
  const std::shared_ptr<NavMeshData> data = NavMesh::BuildData();
  ASSERT_NE(data, nullptr);
  // Building data leaves the current mesh alone.
  EXPECT_FALSE(NavMesh::HasMesh());
  EXPECT_GT(data->SizeBytes(), 0u);
  EXPECT_FALSE(data->tiles.empty());
  // The geometry goes: the data still holds the mesh, and loading it twice gives the same answers.
  for (GameObject* go : {GameObject::Find("floor"), GameObject::Find("wall")}) DestroyImmediate(go);
  NavMeshPath path;
  // Loading the same data a second time shows that Load copies the tiles and does not use them up.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::uint64_t generation = NavMeshService::Get().generation();
    ASSERT_TRUE(NavMesh::Load(data));
    EXPECT_NE(NavMeshService::Get().generation(), generation);  // agents re-place themselves
    ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    EXPECT_GE(path.corners().size(), 3u);  // still around the wall
  }
  // Compared exactly, because Load copies the settings and does not work them out again.
  EXPECT_EQ(NavMeshService::Get().settings().voxelSize, data->settings.voxelSize);
  // No data: refused, and the mesh stays.
  EXPECT_FALSE(NavMesh::Load(nullptr));
  EXPECT_TRUE(log().Contains("NavMesh.Load failed: there is no data.", LogType::Error));
  EXPECT_TRUE(NavMesh::HasMesh());
}

TEST_F(NavMeshTest, BuildBoundsLimitTheMeshToTheirSquare) {
  Box("floor", {0, -0.5f, 0}, {200, 1, 200});
  NavMeshBuildSettings settings;
  settings.voxelSize = 0.25f;
  settings.useBuildBounds = true;
  // The arguments are centre and full size: 10 plus or minus 20 in x, 0 plus or minus 20 in z.
  settings.buildBounds = Bounds({10, 0, 0}, {40, 10, 40});  // x -10..30, z -20..20
  const std::shared_ptr<NavMeshData> data = NavMesh::BuildData(settings);
  ASSERT_NE(data, nullptr);
  EXPECT_NEAR(data->origin.x, -10.0f, 1e-4f);
  EXPECT_NEAR(data->origin.z, -20.0f, 1e-4f);
  // 40 / 32 = 1.25, rounded up to 2 so that the last, partly filled tile is kept. A 32 m tile is
  // 128 voxels of 0.25 m.
  EXPECT_EQ(data->tilesX, 2);  // 40 m of 32 m tiles
  EXPECT_EQ(data->tilesZ, 2);
  ASSERT_TRUE(NavMesh::Load(data));
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({25, 0, 15}, hit, 0.5f, NavMesh::AllAreas));
  // This point and the next lie on the 200 m floor, which reaches 100 m each way, but outside the
  // bounds, so only the bounds can exclude them.
  EXPECT_FALSE(NavMesh::SamplePosition({50, 0, 0}, hit, 0.5f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, -60}, hit, 0.5f, NavMesh::AllAreas));
  // Bounds that miss the geometry hold nothing to build.
  settings.buildBounds = Bounds({500, 0, 500}, {10, 10, 10});
  EXPECT_EQ(NavMesh::BuildData(settings), nullptr);
  EXPECT_TRUE(log().Contains("NavMesh.Build failed: the build bounds hold no geometry.", LogType::Error));
}

TEST_F(NavMeshTest, ASceneSwitchClearsTheMeshBeforeTheNextSceneBuilds) {
  // Starts as true, so the check below also fails if the builder of "next" never runs.
  bool meshWhileBuilding = true;
  SceneManager::RegisterScene("walk", [] {
    GameObject* floor = GameObject::Create("floor");
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
  });
  SceneManager::RegisterScene("next", [&meshWhileBuilding] { meshWhileBuilding = NavMesh::HasMesh(); });
  SceneManager::Boot("walk", {}, {});
  ASSERT_TRUE(NavMesh::Build());
  SceneManager::LoadScene("next");
  // The switch takes place during this frame step, which runs the old scene's unload and then the
  // builder of "next".
  Step();
  EXPECT_FALSE(meshWhileBuilding);
  EXPECT_FALSE(NavMesh::HasMesh());
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 2.0f, NavMesh::AllAreas));
}

}  // namespace
}  // namespace engine
