#include "audio/ZorAudioRuntime.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerPrefs.h"
#include "engine/testing/EngineTest.h"

namespace Zor::Audio {
namespace {

class ZorAudioRuntimeTest : public engine::testing::EngineTest {
 protected:
  ZorAudioRuntime* MakeService() {
    auto* go = engine::GameObject::Create("ZorAudioRuntime");
    auto* service = go->AddComponent<ZorAudioRuntime>().get();
    auto* effects = engine::GameObject::Create("QAM_Effects", go->transform());
    service->effectsSource = effects->AddComponent<engine::AudioSource>().get();
    service->clickClip = engine::AudioClip::Create("qam_ui_click", 4410, 1, 44100);
    return service;
  }
};

TEST_F(ZorAudioRuntimeTest, ActionTapIsSilentWithoutAServiceAndQuietWithOne) {
  ZorAudioRuntime::PlayActionTap();  // no service: nothing to play on
  EXPECT_FALSE(ZorAudioRuntime::Instance());

  ZorAudioRuntime* service = MakeService();
  ASSERT_EQ(ZorAudioRuntime::Instance().get(), service);
  ZorAudioRuntime::PlayActionTap();
  const auto& shots = service->effectsSource->oneShots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_FLOAT_EQ(shots[0].volumeScale, 0.22f);
  EXPECT_EQ(shots[0].clip, service->clickClip);

  engine::PlayerPrefs::SetInt("zor_sfx", 2);  // anything but 1 is off
  EXPECT_FALSE(ZorAudioRuntime::SfxEnabled());
  ZorAudioRuntime::PlayActionTap();
  EXPECT_EQ(service->effectsSource->oneShots().size(), 1u);
  engine::PlayerPrefs::SetInt("zor_sfx", 1);
  service->clickClip.reset();
  ZorAudioRuntime::PlayActionTap();
  EXPECT_EQ(service->effectsSource->oneShots().size(), 1u) << "a missing clip is silent";
}

TEST_F(ZorAudioRuntimeTest, ASecondServiceDestroysItself) {
  ZorAudioRuntime* first = MakeService();
  auto* second = engine::GameObject::Create("Second");
  second->AddComponent<ZorAudioRuntime>();
  Step();
  EXPECT_TRUE(second->IsDestroyed());
  EXPECT_EQ(ZorAudioRuntime::Instance().get(), first);
}

}  // namespace
}  // namespace Zor::Audio
