#include "content/VorudodoBattlefieldContent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bots/testing/BotFixtures.h"
#include "engine/core/Random.h"
#include "engine/testing/EngineTest.h"
#include "presentation/environment/QamProductionVisualController.h"
#include "world/SafeSpawnResolver.h"

namespace Zor::Content {
namespace {

using engine::Vector3;

class VorudodoBattlefieldContentTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Random::InitState(11);
    Bots::ProductionBotAgent::ResetStartupGate();
  }
};

// The match spawns its bots before the environment is built, and the spawn resolver pulls far spawn points onto the
// rim of its playable disc. A building standing there swallows the bot, and the controller then pushes it out
// through the floor: it falls for the rest of the match, out of everybody's reach, and the zone ends the match.
TEST_F(VorudodoBattlefieldContentTest, BotsSpawnedOnThePlayableRimBeforeTheIslandStayOnItsGround) {
  Bots::testing::MakeGround();
  auto resolver = engine::GameObject::Create("SafeSpawnResolver")->AddComponent<World::SafeSpawnResolver>();
  BattleRoyale::MatchManager* manager = Bots::testing::MakeManager();

  // Far spawn points every 5 degrees, as the spawner's fallback ring gives them, resolved on the bare ground.
  std::vector<engine::Transform*> bots;
  for (int k = 0; k < 72; ++k) {
    const float angle = static_cast<float>(k) * 5.0f * engine::Mathf::Deg2Rad;
    Vector3 at;
    ASSERT_TRUE(resolver->TryResolve({std::cos(angle) * 300.0f, 1.05f, std::sin(angle) * 300.0f}, at));
    ASSERT_NEAR(std::sqrt(at.x * at.x + at.z * at.z), resolver->maxPlayableRadius, 0.01f);
    bots.push_back(Bots::testing::MakeBot(at, ("Bot " + std::to_string(k + 1)).c_str())->transform());
  }
  Bots::testing::MakeLocalPlayer(Vector3::zero());
  BuildVorudodoBattlefield();
  manager->StartMatch();

  // Everybody walks in towards somebody for a few seconds once the gate opens.
  for (int frame = 0; frame < 300; ++frame) Step(1.0f / 60.0f);
  for (const engine::Transform* bot : bots) {
    EXPECT_GT(bot->position().y, -0.5f) << bot->gameObject()->GetComponent<BattleRoyale::MatchParticipant>()->DisplayName()
                                        << " fell through the island at " << bot->position().x << ", "
                                        << bot->position().z;
  }
}

// The environment step still accepts the island with its buildings on the shore.
TEST_F(VorudodoBattlefieldContentTest, TheEnvironmentStepAcceptsTheIsland) {
  EXPECT_TRUE(Presentation::QamProductionVisualController::EnvironmentBoundsAreSane(BuildVorudodoBattlefield()));
}

}  // namespace
}  // namespace Zor::Content
