/*
 * Runs agents through simulated frames on a small scene and checks where they end up, how fast
 * they move and what they log. The fixture creates the colliders, and the tests that need a mesh
 * build it from them before creating an agent, so the missing-mesh case can be tested with the
 * same scene. Steps advance the agent, after which its transform, velocity and path state are read
 * back.
 */
#include "engine/nav/NavMeshAgent.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class NavMeshAgentTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The floor's top lies at y = 0 and reaches 10 m each way. The wall covers z from -7 to 7,
    // leaving a 3 m gap at both ends.
    Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    Box("wall", {0, 1, 0}, {0.5f, 2, 14});
  }
  BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    BoxCollider* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }
  NavMeshAgent* Agent(const Vector3& position) {
    GameObject* go = GameObject::Create("agent");
    go->transform()->SetPosition(position);
    return go->AddComponent<NavMeshAgent>();
  }
  Vector3 Pos(NavMeshAgent* a) { return a->transform()->position(); }
};

TEST_F(NavMeshAgentTest, AnAgentWalksAroundTheWallAndReachesItsDestination) {
  ASSERT_TRUE(NavMesh::Build());
  NavMeshAgent* agent = Agent({-5, 0, 0});
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_FALSE(agent->pathPending());
  // Even touching the bare wall end, the way round is 8.46 + 0.5 + 8.46 = 17.4 m, against 10 m
  // straight through.
  EXPECT_GT(agent->remainingDistance(), 17.0f);
  float widest = 0.0f;
  float topSpeed = 0.0f;
  const bool arrived = RunUntil(
      [&] {
        widest = std::max(widest, std::fabs(Pos(agent).z));
        topSpeed = std::max(topSpeed, agent->velocity().magnitude());
        // Never inside the wall.
        EXPECT_FALSE(std::fabs(Pos(agent).x) < 0.6f && std::fabs(Pos(agent).z) < 7.0f);
        return !agent->hasPath();
      },
      20.0);
  ASSERT_TRUE(arrived);
  EXPECT_NEAR(Pos(agent).x, 5.0f, 0.05f);
  EXPECT_NEAR(Pos(agent).z, 0.0f, 0.05f);
  EXPECT_NEAR(Pos(agent).y, 0.0f, 0.15f);
  EXPECT_GT(widest, 7.0f);
  EXPECT_NEAR(topSpeed, agent->speed(), 0.05f);
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  // The arriving frame still reports the velocity of its last movement; it takes one more step
  // with zero speed to clear it.
  Step();
  EXPECT_EQ(agent->velocity(), Vector3::zero());
  EXPECT_NEAR(agent->destination().x, 5.0f, 0.05f);
}

TEST_F(NavMeshAgentTest, ItAcceleratesTurnsAndStopsAtTheStoppingDistance) {
  ASSERT_TRUE(NavMesh::Build());
  // At z = 8.5 the straight line to the target passes beyond the wall's end, so the path needs no
  // detour.
  NavMeshAgent* agent = Agent({-8, 0, 8.5f});
  agent->SetStoppingDistance(2.0f);
  agent->SetAcceleration(4.0f);
  ASSERT_TRUE(agent->SetDestination({8, 0, 8.5f}));
  Step(0.1f);
  EXPECT_NEAR(agent->velocity().magnitude(), 0.4f, 0.01f);  // 4 m/s^2 for 0.1 s
  EXPECT_GT(agent->velocity().x, 0.0f);
  // Facing +x takes 90 degrees of turning at 120 degrees a second.
  RunFor(1.0);
  EXPECT_NEAR(agent->transform()->forward().x, 1.0f, 0.01f);
  RunFor(8.0);
  // The target at 8 less the stopping distance of 2. Covering 14 m takes about 4.9 s at 3.5 m/s
  // with 4 m/s² ramps, well within the 9.1 s simulated.
  EXPECT_NEAR(Pos(agent).x, 6.0f, 0.05f);
  EXPECT_NEAR(agent->remainingDistance(), 2.0f, 0.05f);
  EXPECT_LT(agent->velocity().magnitude(), 0.01f);
}

TEST_F(NavMeshAgentTest, StoppingKeepsThePathAndResumingFinishesIt) {
  ASSERT_TRUE(NavMesh::Build());
  NavMeshAgent* agent = Agent({-8, 0, 8.5f});
  ASSERT_TRUE(agent->SetDestination({8, 0, 8.5f}));
  RunFor(1.0);
  agent->SetIsStopped(true);
  RunFor(1.0);
  // Braking from 3.5 m/s at 8 m/s² takes 0.44 s, so the agent is at rest by now and the next
  // second must not move it at all.
  const float x = Pos(agent).x;
  RunFor(1.0);
  EXPECT_EQ(Pos(agent).x, x);
  EXPECT_TRUE(agent->hasPath());
  agent->SetIsStopped(false);
  EXPECT_TRUE(RunUntil([&] { return !agent->hasPath(); }, 10.0));
  EXPECT_NEAR(Pos(agent).x, 8.0f, 0.05f);
}

TEST_F(NavMeshAgentTest, WithoutAMeshAgentsStayPutWithAWarning) {
  NavMeshAgent* agent = Agent({-5, 0, 0});
  EXPECT_FALSE(agent->SetDestination({5, 0, 0}));
  RunFor(1.0);
  EXPECT_EQ(Pos(agent), Vector3(-5, 0, 0));
  EXPECT_FALSE(agent->isOnNavMesh());
  // SetDestination and each frame after it meet the same missing mesh, yet the warning flag lets
  // only the first one log.
  EXPECT_EQ(log().CountContaining("there is no navigation mesh"), 1);
  // Once a mesh exists the agent is placed on it and can go.
  ASSERT_TRUE(NavMesh::Build());
  // isOnNavMesh only reports; it takes a step for Advance to place the agent on the new mesh.
  Step();
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->SetDestination({-5, 0, 5}));
}

TEST_F(NavMeshAgentTest, WarpMovesTheAgentAndDropsItsPath) {
  ASSERT_TRUE(NavMesh::Build());
  NavMeshAgent* agent = Agent({-5, 0, 0});
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  ASSERT_TRUE(agent->Warp({5, 0.5f, 5}));
  EXPECT_FALSE(agent->hasPath());
  EXPECT_NEAR(Pos(agent).x, 5.0f, 0.05f);
  EXPECT_NEAR(Pos(agent).y, 0.0f, 0.15f);
  EXPECT_TRUE(agent->isOnNavMesh());
  // The floor ends at 10, far outside the search extents, so this fails and leaves the agent where
  // it was.
  EXPECT_FALSE(agent->Warp({50, 0, 50}));
  // Off the mesh after a teleport: it warns and stays.
  agent->transform()->SetPosition({50, 0, 50});
  EXPECT_FALSE(agent->SetDestination({5, 0, 0}));
  EXPECT_TRUE(log().Contains("is not on the navigation mesh", LogType::Warning));
}

TEST_F(NavMeshAgentTest, WithoutUpdatePositionOnlyNextPositionMoves) {
  ASSERT_TRUE(NavMesh::Build());
  NavMeshAgent* agent = Agent({-8, 0, 8.5f});
  agent->SetUpdatePosition(false);
  agent->SetUpdateRotation(false);
  ASSERT_TRUE(agent->SetDestination({8, 0, 8.5f}));
  RunFor(1.0);
  EXPECT_EQ(Pos(agent), Vector3(-8, 0, 8.5f));
  // Reaching 3.5 m/s takes 0.44 s and 0.77 m, and the rest of the second adds about 1.97 m, which
  // puts the agent near x = -5.3.
  EXPECT_GT(agent->nextPosition().x, -6.0f);
  EXPECT_EQ(agent->transform()->rotation(), Quaternion::identity());
}

TEST_F(NavMeshAgentTest, DisabledAgentsDoNotMove) {
  ASSERT_TRUE(NavMesh::Build());
  NavMeshAgent* agent = Agent({-8, 0, 8.5f});
  ASSERT_TRUE(agent->SetDestination({8, 0, 8.5f}));
  agent->SetEnabled(false);
  RunFor(1.0);
  EXPECT_EQ(Pos(agent).x, -8.0f);
  EXPECT_FALSE(agent->SetDestination({8, 0, 8.5f}));
  EXPECT_TRUE(log().Contains("needs an active and enabled agent", LogType::Warning));
}

TEST_F(NavMeshAgentTest, ARebuiltMeshKeepsAgentsGoing) {
  ASSERT_TRUE(NavMesh::Build());
  NavMeshAgent* agent = Agent({-5, 0, 0});
  ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
  RunFor(0.5);
  // The path in progress came from the first mesh; the agent has to find its polygon again and
  // recompute the way to its stored destination.
  ASSERT_TRUE(NavMesh::Build());
  EXPECT_TRUE(RunUntil([&] { return !agent->hasPath(); }, 20.0));
  EXPECT_NEAR(Pos(agent).x, 5.0f, 0.05f);
}

}  // namespace
}  // namespace engine
