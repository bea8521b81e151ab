/*
 * Plays the code-built battlefield through its real scene load and checks it by object counts,
 * label texts, controller state and log lines. The fixture registers the content, and Load steps
 * the engine until the player exists. One test rides the plane down to the landing, one starts on
 * foot with -skipDrop, and one drives the scene through its touch controls. The command line has
 * to be set before Load, as it decides how the player starts.
 */
#include "content/AuthoredBattlefieldContent.h"

#include <gtest/gtest.h>

#include "content/Content.h"
#include "engine/core/Engine.h"
#include "engine/os/Platform.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "player/authored/QamCombatTargetRuntime.h"
#include "player/authored/QamDriveableVehicleRuntime.h"
#include "player/authored/QamLootVisualRuntime.h"
#include "player/authored/QamMobileControlButton.h"
#include "player/authored/QamVorudodoGameplayRuntime.h"

namespace Zor::Content {
namespace {

class AuthoredBattlefieldContentTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAll();
  }
  void TearDown() override {
    // The command line is process-wide, so -skipDrop would otherwise carry over into the next
    // test.
    engine::Platform::SetCommandLine({"zor"});
    EngineTest::TearDown();
  }
  // Returns null when the player is missing, which the tests assert on before they use it. The
  // scene owns the component, so the pointer is good only while that scene is loaded.
  BattleRoyale::QamVorudodoGameplayRuntime* Load() {
    engine::SceneManager::LoadScene(kAuthoredBattlefieldScene);
    Step();  // loads the scene
    Step();  // its first frame
    auto* player = engine::GameObject::Find("VorudodoPlayer");
    return player ? player->GetComponent<BattleRoyale::QamVorudodoGameplayRuntime>() : nullptr;
  }
};

TEST_F(AuthoredBattlefieldContentTest, ThePlayerBoardsFliesJumpsAndLandsUnderProtectionBesideTwoCars) {
  engine::Platform::SetCommandLine({"zor"});
  auto* runtime = Load();
  ASSERT_NE(runtime, nullptr);
  // These counts mirror the builder: two cars, two dummies, one pickup model and seven buttons.
  EXPECT_EQ(engine::FindObjectsOfType<BattleRoyale::QamDriveableVehicleRuntime>().size(), 2u);
  EXPECT_EQ(engine::FindObjectsOfType<BattleRoyale::QamCombatTargetRuntime>().size(), 2u);
  EXPECT_EQ(engine::FindObjectsOfType<BattleRoyale::QamLootVisualRuntime>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<BattleRoyale::QamMobileControlButton>().size(), 7u);
  auto* alive = engine::GameObject::Find("AliveText");
  ASSERT_NE(alive, nullptr);
  EXPECT_EQ(alive->GetComponent<engine::Text>()->text(), "1  ALIVE");
  EXPECT_EQ(engine::GameObject::Find("ZoneText")->GetComponent<engine::Text>()->text(), "ZONE");
  EXPECT_EQ(engine::GameObject::Find("HealthText")->GetComponent<engine::Text>()->text(), "HP  100");
  EXPECT_TRUE(runtime->IsAboardDropPlane());
  EXPECT_TRUE(log().Contains("QAM_DROP_BOARD plane=DropPlane"));
  EXPECT_TRUE(log().Contains("QAM_DROP_ROUTE_STARTED"));
  // No button is tapped here, so the player has to leave the plane without input. Spawn protection
  // marks the landing, which is why the jump and protection log lines are checked after this wait.
  ASSERT_TRUE(RunUntil([&] { return runtime->IsSpawnProtected(); }, 60.0));
  EXPECT_TRUE(log().Contains("QAM_DROP_JUMP pos="));
  EXPECT_TRUE(log().Contains("QAM_LANDING_PROTECTION seconds=8.0"));
  // The ground's top is at y = 0; the 0.2 m of tolerance allows for the controller's resting
  // height.
  EXPECT_NEAR(runtime->transform()->position().y, 0.0f, 0.2f);
  EXPECT_NE(runtime->Weapon(), nullptr);
  EXPECT_GT(runtime->Weapon()->AmmoInMagazine(), 0);
}

TEST_F(AuthoredBattlefieldContentTest, WithSkipDropThePlayerStartsOnFoot) {
  engine::Platform::SetCommandLine({"zor", "-skipDrop"});
  auto* runtime = Load();
  ASSERT_NE(runtime, nullptr);
  // Gives the player, placed 0.1 m above the ground, time to settle and a wrongly started route
  // time to show up in the log.
  RunFor(1.0);
  EXPECT_FALSE(runtime->IsAboardDropPlane());
  EXPECT_FALSE(runtime->IsParachuting());
  EXPECT_TRUE(log().Contains("QAM_PREVIEW_SKIP_DROP pos="));
  EXPECT_FALSE(log().Contains("QAM_DROP_ROUTE_STARTED"));
  EXPECT_NEAR(runtime->transform()->position().y, 0.0f, 0.2f);
}

TEST_F(AuthoredBattlefieldContentTest, TheSceneTouchControlsReachTheController) {
  engine::Platform::SetCommandLine({"zor"});
  auto* runtime = Load();
  ASSERT_NE(runtime, nullptr);
  ASSERT_TRUE(runtime->IsAboardDropPlane());
  // Aboard, the car button says to land first.
  ASSERT_TRUE(engine::testing::UITestDriver::Tap("VehicleButton"));
  // A hidden or missing label gives no value; the empty fallback turns that into a failed
  // comparison instead of a read from an empty optional.
  EXPECT_EQ(engine::testing::UITestDriver::VisibleText("CombatStatusText").value_or(""), "LAND FIRST");
  // The jump button leaves the plane.
  ASSERT_TRUE(engine::testing::UITestDriver::Tap("JumpButton"));
  EXPECT_FALSE(runtime->IsAboardDropPlane());
  EXPECT_TRUE(runtime->IsParachuting());
  // The joystick part below is about walking, so the descent must be over first.
  ASSERT_TRUE(RunUntil([&] { return !runtime->IsParachuting(); }, 60.0));
  // On foot: a joystick drag upward presses forward, its release lets go.
  const auto stick = engine::testing::UITestDriver::ScreenCenter("Joystick");
  ASSERT_TRUE(stick.has_value());
  // Drops earlier lines, so that the matches below can come only from this drag.
  log().Clear();
  engine::testing::UITestDriver::Press(*stick);
  engine::testing::UITestDriver::MoveTo(*stick + engine::Vector2(0.0f, 200.0f));
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=0 pressed=True"));
  engine::testing::UITestDriver::Release();
  EXPECT_TRUE(log().Contains("QAM_MOBILE_MOVE direction=0 pressed=False"));
  // A look drag turns the camera's heading.
  const float yaw = runtime->Yaw();
  const auto lookCenter = engine::testing::UITestDriver::ScreenCenter("LookArea");
  ASSERT_TRUE(lookCenter.has_value());
  engine::testing::UITestDriver::Drag(*lookCenter, *lookCenter + engine::Vector2(100.0f, 0.0f));
  // The turn is checked one frame after the drag, once the controller has had an update to apply
  // it.
  Step();
  EXPECT_GT(runtime->Yaw(), yaw + 1.0f);
}

}  // namespace
}  // namespace Zor::Content
