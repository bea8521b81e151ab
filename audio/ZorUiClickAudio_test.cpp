/*
 * Checks that the component brings its own button, that one click plays the interface sound once
 * at its volume beside other listeners, and that the sound outlives the component.
 */
#include "audio/ZorUiClickAudio.h"

#include <gtest/gtest.h>

#include "audio/ZorAudioRuntime.h"
#include "content/AudioContent.h"
#include "engine/audio/AudioMonitor.h"
#include "engine/core/Resources.h"
#include "engine/testing/EngineTest.h"
#include "engine/ui/Canvas.h"

namespace Zor::Audio {
namespace {

class ZorUiClickAudioTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
};

TEST_F(ZorUiClickAudioTest, ItsButtonClicksWithTheInterfaceClick) {
  Content::RegisterAudioContent();
  // Creates the service directly, without booting a scene. The clips must already be registered,
  // because the service loads them when it is set up.
  ZorAudioRuntime::Bootstrap();
  auto* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto* go = engine::GameObject::Create("Start", canvas->transform());
  go->AddComponent<ZorUiClickAudio>();
  auto* button = go->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr) << "the click component brings its button";
  int clicked = 0;
  button->onClick.Add([&] { ++clicked; });
  button->onClick.Raise();
  EXPECT_EQ(clicked, 1);
  const auto clicks = engine::AudioMonitor::PlayedClip("qam_ui_click");
  ASSERT_EQ(clicks.size(), 1u);
  // The effects source's volume times the click's: 0.468.
  EXPECT_FLOAT_EQ(clicks[0].volume, 0.78f * 0.6f);
  // The listener lives as long as the button.
  engine::Destroy(go->GetComponent<ZorUiClickAudio>());
  // Lets the destruction take effect before the button is raised again.
  Step();
  button->onClick.Raise();
  EXPECT_EQ(engine::AudioMonitor::PlayedClip("qam_ui_click").size(), 2u);
}

}  // namespace
}  // namespace Zor::Audio
