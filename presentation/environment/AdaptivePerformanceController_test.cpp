/*
 * Drives the controller with frames of chosen length and checks its scale, and often the render
 * buffers' factors, after whole samples. The cases cover installation, lowering, raising, ignored
 * frames and preset switches. Sample feeds frames at one rate until the controller closes its
 * sample, so the tests can count in samples.
 */
#include "presentation/environment/AdaptivePerformanceController.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/ScalableBufferManager.h"
#include "engine/testing/EngineTest.h"
#include "presentation/environment/DeviceGraphicsConfigurator.h"

namespace Zor::Core {
namespace {

using engine::ScalableBufferManager;

class AdaptivePerformanceControllerTest : public engine::testing::EngineTest {
 protected:
  AdaptivePerformanceController* Make(int preset) {
    // Set before Install, so that the controller finds this preset when it wakes.
    DeviceGraphicsConfigurator::ApplyPreset(preset);
    AdaptivePerformanceController::Install();
    auto all = engine::FindObjectsOfType<AdaptivePerformanceController>();
    controller_ = all.empty() ? nullptr : all.front();
    return controller_;
  }
  // Frames at `fps` until the controller closes a sample (about two seconds).
  void Sample(float fps) {
    // The frame count is 0 both before and after a sample, so one step has to run before the test.
    // Below 2 fps the steps are ignored and the loop ends without a sample.
    do {
      Step(1.0f / fps);
    } while (controller_->frames != 0);
  }
  AdaptivePerformanceController* controller_ = nullptr;
};

TEST_F(AdaptivePerformanceControllerTest, InstallCreatesOnePersistentControllerAtThePresetScale) {
  engine::GameObject* cameraObject = engine::GameObject::Create("Cam");
  engine::Camera* camera = cameraObject->AddComponent<engine::Camera>().get();
  engine::GameObject* previewObject = engine::GameObject::Create("Preview");
  engine::Camera* preview = previewObject->AddComponent<engine::Camera>().get();
  preview->SetCameraType(engine::CameraType::Preview);
  cameraObject->SetActive(false);
  AdaptivePerformanceController* c = Make(1);
  ASSERT_NE(c, nullptr);
  AdaptivePerformanceController::Install();
  EXPECT_EQ(engine::FindObjectsOfType<AdaptivePerformanceController>().size(), 1u);
  EXPECT_EQ(c->gameObject()->name(), "ZorAdaptivePerformance");
  EXPECT_FLOAT_EQ(c->CurrentScale(), 0.86f);
  EXPECT_EQ(c->TargetFps(), 45);
  EXPECT_TRUE(c->DynamicResolutionRequested());
  EXPECT_TRUE(camera->allowDynamicResolution());  // inactive cameras too
  EXPECT_FALSE(preview->allowDynamicResolution());
  engine::SceneManager::LoadScene("Other");
  Step();
  EXPECT_EQ(engine::FindObjectsOfType<AdaptivePerformanceController>().size(), 1u);
}

TEST_F(AdaptivePerformanceControllerTest, WeakSamplesLowerTheScaleInPairsAndNeverBelowTheFloor) {
  AdaptivePerformanceController* c = Make(2);
  Sample(30);  // one weak sample changes nothing
  EXPECT_FLOAT_EQ(c->CurrentScale(), 1.0f);
  Sample(30);
  EXPECT_NEAR(c->CurrentScale(), 0.95f, 1e-4);
  EXPECT_NEAR(ScalableBufferManager::widthScaleFactor(), 0.95f, 1e-4);
  // Weak, neutral, weak: the neutral sample clears the count.
  Sample(30);
  // 57 lies between the weak limit of 55 and the healthy limit of 58.5, so the weak sample after
  // it starts a new run at one.
  Sample(57);
  Sample(30);
  EXPECT_NEAR(c->CurrentScale(), 0.95f, 1e-4);
  // Seven steps lead from 0.95 to the floor: the seventh asks for 0.60 and gets 0.62. The samples
  // after that try to go lower and change nothing.
  for (int i = 0; i < 40; ++i) Sample(20);
  EXPECT_NEAR(c->CurrentScale(), 0.62f, 1e-4);
  EXPECT_NEAR(ScalableBufferManager::heightScaleFactor(), 0.62f, 1e-4);
}

TEST_F(AdaptivePerformanceControllerTest, FourHealthySamplesRaiseTheScaleUpToThePresetScale) {
  AdaptivePerformanceController* c = Make(2);
  c->ApplyScale(0.65f);
  for (int i = 0; i < 3; ++i) Sample(60);
  EXPECT_NEAR(c->CurrentScale(), 0.65f, 1e-4);
  Sample(60);
  EXPECT_NEAR(c->CurrentScale(), 0.675f, 1e-4);
  // About 13 raises of 0.025 lead from 0.675 to 1.0, which takes some 52 of these 80 samples; the
  // rest meet the ceiling.
  for (int i = 0; i < 80; ++i) Sample(60);
  EXPECT_NEAR(c->CurrentScale(), 1.0f, 1e-4);
}

TEST_F(AdaptivePerformanceControllerTest, StallsAndPausesAddNothingToASample) {
  AdaptivePerformanceController* c = Make(2);
  Step(1.9f);  // a loading stall: ignored
  Step(0.0f);
  EXPECT_EQ(c->frames, 0);
  EXPECT_FLOAT_EQ(c->elapsed, 0.0f);
  // Within the half-second limit, so this is the first frame that counts.
  Step(0.1f);
  EXPECT_EQ(c->frames, 1);
}

TEST_F(AdaptivePerformanceControllerTest, PresetSwitchesCapOrKeepTheAdaptiveScale) {
  AdaptivePerformanceController* c = Make(2);
  // Allowed under preset 2's ceiling of 1.0 but above the 0.72 of preset 0, so the switch has to
  // cut it.
  c->ApplyScale(0.9f);
  DeviceGraphicsConfigurator::ApplyPreset(0);  // high to low: capped at 0.72
  EXPECT_NEAR(c->CurrentScale(), 0.72f, 1e-4);
  EXPECT_NEAR(ScalableBufferManager::widthScaleFactor(), 0.72f, 1e-4);
  EXPECT_EQ(c->TargetFps(), 30);

  // Below the ceilings of both presets, so the coming switch has no reason to cut it.
  c->ApplyScale(0.65f);
  DeviceGraphicsConfigurator::ApplyPreset(2);  // low to high: the buffers at 1.0, the controller keeps 0.65
  EXPECT_NEAR(ScalableBufferManager::widthScaleFactor(), 1.0f, 1e-4);
  EXPECT_NEAR(c->CurrentScale(), 0.65f, 1e-4);
  // Four healthy samples raise 0.65 to 0.675, a change larger than the 0.005 tolerance, so
  // ApplyScale resizes the buffers to the controller's scale.
  for (int i = 0; i < 4; ++i) Sample(60);
  EXPECT_NEAR(c->CurrentScale(), 0.675f, 1e-4);
  EXPECT_NEAR(ScalableBufferManager::widthScaleFactor(), 0.675f, 1e-4);
  for (int i = 0; i < 4; ++i) Sample(60);
  EXPECT_NEAR(ScalableBufferManager::widthScaleFactor(), 0.7f, 1e-4);
}

}  // namespace
}  // namespace Zor::Core
