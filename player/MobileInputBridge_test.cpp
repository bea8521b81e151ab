/*
 * Checks how player input passes through the bridge: tests write moves, looks and button states,
 * run frames with Step, and read the results back directly or through a small component that
 * samples the bridge in Update and LateUpdate. Values written between two Steps must be visible to
 * both callbacks of the next frame; presses and look deltas then vanish, while held buttons and
 * movement stay. The remaining tests cover the single shared instance, including the case where no
 * application runs.
 */
#include "player/MobileInputBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/testing/EngineTest.h"

namespace Zor::Input {
namespace {

class MobileInputBridgeTest : public engine::testing::EngineTest {
 protected:
  MobileInputBridge* MakeBridge(const char* name = "MobileInputBridge") {
    return engine::GameObject::Create(name)->AddComponent<MobileInputBridge>().get();
  }
};

/// What a reader of the bridge sees in Update and in LateUpdate.
class BridgeReader : public engine::Behaviour {
  ZOR_COMPONENT(BridgeReader)
 public:
  bool jumpInUpdate = false, jumpInLateUpdate = false;
  engine::Vector2 lookInUpdate;
  void Update() override {
    // An absent bridge reads as no jump and a zero look, so the reader can run without one.
    auto bridge = MobileInputBridge::Instance();
    jumpInUpdate = bridge && bridge->JumpPressed();
    lookInUpdate = bridge ? bridge->Look() : engine::Vector2::zero();
  }
  void LateUpdate() override {
    auto bridge = MobileInputBridge::Instance();
    jumpInLateUpdate = bridge && bridge->JumpPressed();
  }
};

TEST_F(MobileInputBridgeTest, MoveIsAtMostOfLengthOneAndNonFiniteValuesAreDropped) {
  MobileInputBridge* bridge = MakeBridge();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    engine::Vector2 in;
    engine::Vector2 expected;
  };
  const Case cases[] = {
      {{0.6f, 0.8f}, {0.6f, 0.8f}},
      {{6.0f, 8.0f}, {0.6f, 0.8f}},
      {{-0.2f, 0.1f}, {-0.2f, 0.1f}},
      {{nan, 0.5f}, {-0.2f, 0.1f}},  // dropped: the previous value stays
      {{0.0f, inf}, {-0.2f, 0.1f}},
  };
  // The rows run in order on one bridge, because the two dropped inputs expect the value left by
  // the third row. (6, 8) has length 10 and is scaled to (0.6, 0.8); (-0.2, 0.1) is shorter than 1
  // and stays.
  for (const Case& c : cases) {
    bridge->SetMove(c.in);
    EXPECT_NEAR(bridge->Move().x, c.expected.x, 1e-6f) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(bridge->Move().y, c.expected.y, 1e-6f) << c.in.x << "," << c.in.y;
  }
  bridge->AddLook({2.0f, 1.0f});
  // One bad component drops the whole delta: the 3 is not added to y either.
  bridge->AddLook({nan, 3.0f});
  EXPECT_EQ(bridge->Look(), engine::Vector2(2.0f, 1.0f));
}

TEST_F(MobileInputBridgeTest, PerFrameValuesClearAfterTheLateUpdateHeldOnesStay) {
  MobileInputBridge* bridge = MakeBridge();
  auto* reader = engine::GameObject::Create("Reader")->AddComponent<BridgeReader>().get();
  Step();
  bridge->PressJump();
  bridge->AddLook({3.0f, -1.0f});
  bridge->SetFire(true);
  bridge->SetMove({0.0f, 1.0f});
  Step();
  EXPECT_TRUE(reader->jumpInUpdate);
  EXPECT_TRUE(reader->jumpInLateUpdate) << "still set through the late update";
  EXPECT_EQ(reader->lookInUpdate, engine::Vector2(3.0f, -1.0f));
  EXPECT_FALSE(bridge->JumpPressed()) << "cleared at the end of the frame";
  EXPECT_EQ(bridge->Look(), engine::Vector2::zero());
  EXPECT_TRUE(bridge->FireHeld());
  EXPECT_EQ(bridge->Move(), engine::Vector2(0.0f, 1.0f));
  // A further frame without a new press shows that one press lasts a single frame.
  Step();
  EXPECT_FALSE(reader->jumpInUpdate);

  bridge->PressInteract();
  bridge->SetInteract(true);
  bridge->SetThrow(true);
  // Fire and move are still set from the first half, so the reset has to clear held values as well
  // as the fresh press, without waiting for a frame.
  bridge->ResetAll();
  EXPECT_FALSE(bridge->InteractPressed());
  EXPECT_FALSE(bridge->InteractHeld());
  EXPECT_FALSE(bridge->FireHeld());
  EXPECT_FALSE(bridge->ThrowHeld());
  EXPECT_EQ(bridge->Move(), engine::Vector2::zero());
}

TEST_F(MobileInputBridgeTest, ASecondBridgeDestroysItselfAndTheFirstKeepsItsInput) {
  EXPECT_FALSE(MobileInputBridge::Instance());
  MobileInputBridge* first = MakeBridge();
  EXPECT_EQ(MobileInputBridge::Instance().get(), first);
  first->SetAim(true);
  // The Ref can report that its object is gone, which a raw pointer could not.
  engine::Ref<engine::GameObject> secondObject(engine::GameObject::Create("LaterBridge"));
  secondObject->AddComponent<MobileInputBridge>();
  EXPECT_FALSE(secondObject.valid()) << "the later bridge's object is destroyed";
  EXPECT_EQ(MobileInputBridge::Instance().get(), first);
  EXPECT_TRUE(first->AimHeld());
  EXPECT_TRUE(first->gameObject()->isPersistent()) << "the bridge survives scene changes";
}

// No fixture: game code may ask before an application exists or after it has gone.
TEST(MobileInputBridgeWithoutApplication, InstanceIsEmpty) {
  ASSERT_EQ(engine::Application::Current(), nullptr);
  EXPECT_FALSE(MobileInputBridge::Instance().valid());
}

}  // namespace
}  // namespace Zor::Input
