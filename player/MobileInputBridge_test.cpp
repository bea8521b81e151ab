#include "player/MobileInputBridge.h"

#include <gtest/gtest.h>

#include "engine/testing/EngineTest.h"

namespace Zor::Input {
namespace {

// No fixture: game code may ask before an application exists or after it has gone.
TEST(MobileInputBridgeWithoutApplication, InstanceIsEmpty) {
  ASSERT_EQ(engine::Application::Current(), nullptr);
  EXPECT_FALSE(MobileInputBridge::Instance().valid());
}

class MobileInputBridgeTest : public engine::testing::EngineTest {};

TEST_F(MobileInputBridgeTest, TheFirstBridgeRegistersAndASecondDestroysItsObject) {
  EXPECT_FALSE(MobileInputBridge::Instance().valid());
  auto first = engine::GameObject::Create("bridge")->AddComponent<MobileInputBridge>();
  engine::Ref<engine::GameObject> second(engine::GameObject::Create("second"));
  second->AddComponent<MobileInputBridge>();
  EXPECT_EQ(MobileInputBridge::Instance().get(), first.get());
  EXPECT_FALSE(second.valid());
}

}  // namespace
}  // namespace Zor::Input
