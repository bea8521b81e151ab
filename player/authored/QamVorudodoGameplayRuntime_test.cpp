#include "player/authored/QamVorudodoGameplayRuntime.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"

namespace Zor::BattleRoyale {
namespace {

class QamVorudodoGameplayRuntimeTest : public engine::testing::EngineTest {};

TEST_F(QamVorudodoGameplayRuntimeTest, TheThreeFlagsFollowTheCabinTheParachuteAndTheProtectionClock) {
  auto* player = engine::GameObject::Create("AuthoredPlayer");
  auto runtime = player->AddComponent<QamVorudodoGameplayRuntime>();
  EXPECT_NE(player->GetComponent<engine::CharacterController>(), nullptr);  // placing it places one
  EXPECT_FALSE(runtime->IsAboardDropPlane());
  EXPECT_FALSE(runtime->IsParachuting());
  EXPECT_FALSE(runtime->IsSpawnProtected());  // before any landing

  runtime->aboardDropPlane = true;
  EXPECT_TRUE(runtime->IsAboardDropPlane());

  auto chute = player->AddComponent<ParachuteController>();
  runtime->parachute = chute.get();
  EXPECT_FALSE(runtime->IsParachuting());
  chute->BeginDrop();
  EXPECT_TRUE(runtime->IsParachuting());

  runtime->spawnProtectedUntil = engine::Time::time() + 1.0f;
  EXPECT_TRUE(runtime->IsSpawnProtected());
  RunFor(1.05);
  EXPECT_FALSE(runtime->IsSpawnProtected());
}

}  // namespace
}  // namespace Zor::BattleRoyale
