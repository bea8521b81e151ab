#include "content/IslandNavMesh.h"

#include <gtest/gtest.h>

#include "bots/BotSpawner.h"
#include "content/testing/MatchSceneTest.h"
#include "engine/nav/NavMesh.h"

namespace Zor::Content {
namespace {

using engine::Vector3;

class IslandNavMeshTest : public testing::MatchSceneTest {
 protected:
  static bool OnMesh(const Vector3& p, float reach = 0.5f) {
    engine::NavMeshHit hit;
    return engine::NavMesh::SamplePosition(p, hit, reach, engine::NavMesh::AllAreas);
  }
};

TEST_F(IslandNavMeshTest, TheMatchCarriesTheMeshBeforeBotsSpawnTheLobbyHasNoneAndTheNextMatchReusesIt) {
  BootMatchScene();
  ASSERT_TRUE(engine::NavMesh::HasMesh());
  const auto mesh = IslandNavMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->settings.agentRadius, 0.5f);
  EXPECT_EQ(mesh->settings.agentHeight, 2.0f);
  EXPECT_EQ(mesh->settings.agentClimb, 0.4f);
  EXPECT_EQ(mesh->settings.agentSlope, 45.0f);
  EXPECT_EQ(mesh->settings.voxelSize, 0.25f);
  // It covers the play area (200 m round the origin) plus 40 m, and no more of the ground.
  EXPECT_TRUE(OnMesh({235, 0, -235}));
  EXPECT_TRUE(OnMesh({-199, 0, 199}));
  EXPECT_FALSE(OnMesh({250, 0, 0}, 5.0f));
  EXPECT_FALSE(OnMesh({0, 0, -260}, 5.0f));

  // The offline bots were spawned with the mesh in place: each stands on it.
  auto* spawner = engine::GameObject::Find("RuntimeOfflineBotSpawner")->GetComponent<Bots::BotSpawner>();
  ASSERT_EQ(spawner->SpawnedBots().size(), 9u);
  for (const auto& bot : spawner->SpawnedBots()) {
    ASSERT_TRUE(bot);
    EXPECT_TRUE(OnMesh(bot->transform()->position(), 0.3f)) << bot->name();
  }

  engine::SceneManager::LoadScene("Lobby");
  Step();
  EXPECT_FALSE(engine::NavMesh::HasMesh());
  EXPECT_FALSE(OnMesh({0, 0, 0}, 5.0f));

  engine::SceneManager::LoadScene("Match");
  Step();
  EXPECT_TRUE(engine::NavMesh::HasMesh());
  EXPECT_TRUE(OnMesh({10, 0, 10}));
  EXPECT_EQ(IslandNavMesh(), mesh);  // built once, loaded again
}

}  // namespace
}  // namespace Zor::Content
