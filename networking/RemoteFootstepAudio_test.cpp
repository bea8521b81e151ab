/*
 * Moves a remote player frame by frame past a listener and checks which footsteps the audio
 * monitor recorded. SetUp registers both clips, marks the proxy as grounded and configures the
 * component, so a plain Walk produces steps. Tests then change one condition at a time. Played
 * gives the recorded sounds and emitted the StepEmitted calls, which the stance test compares with
 * each other.
 */
#include "networking/RemoteFootstepAudio.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMonitor.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/render/Camera.h"
#include "engine/testing/EngineTest.h"
#include "networking/NetworkActionFlags.h"
#include "networking/NetworkDropState.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::Networking {
namespace {

using engine::Vector3;

constexpr float kFrame = 1.0f / 60.0f;
// With ExtendedState set, Update also demands the Grounded flag, so both are needed for a walking
// player to be heard.
constexpr int kGroundedFlags = static_cast<int>(NetworkActionFlags::ExtendedState | NetworkActionFlags::Grounded);

class RemoteFootstepAudioTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    for (const char* path : {RemoteFootstepAudio::kStepOnePath, RemoteFootstepAudio::kStepTwoPath})
      engine::Resources::RegisterAsset(path, engine::AudioClip::Create(path, 4800, 1, 48000));
    engine::GameObject::Create("Listener")->AddComponent<engine::AudioListener>();
    root = engine::GameObject::Create("RemotePlayer");
    root->transform()->SetPosition({20, 0, 0});
    proxy = root->AddComponent<RemotePlayerProxy>().get();
    proxy->Initialize("peer-1");
    proxy->SetActionFlags(kGroundedFlags);
    steps = root->AddComponent<RemoteFootstepAudio>().get();
    steps->Configure(proxy);
    RemoteFootstepAudio::StepEmitted().Add([this](Vector3 at, float speed) { emitted.push_back({at, speed}); });
    engine::AudioMonitor::Clear();
  }
  void TearDown() override {
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  /// Frames of kFrame for `seconds`, the player moving by `velocity` each second.
  void Walk(double seconds, const Vector3& velocity) {
    // The small margin keeps rounding in the summed t from adding an extra frame at the end.
    for (double t = 0.0; t < seconds - 1e-9; t += kFrame) {
      root->transform()->SetPosition(root->transform()->position() + velocity * kFrame);
      Step(kFrame);
    }
  }
  static std::vector<engine::AudioPlayRecord> Played() {
    std::vector<engine::AudioPlayRecord> out;
    // Filters by the clip path prefix so that other recorded sounds cannot disturb the counts.
    for (const auto& r : engine::AudioMonitor::played())
      if (r.clipName.starts_with("Audio/qam_footstep")) out.push_back(r);
    return out;
  }

  struct Emitted {
    Vector3 at;
    float speed;
  };
  engine::GameObject* root = nullptr;
  RemotePlayerProxy* proxy = nullptr;
  RemoteFootstepAudio* steps = nullptr;
  std::vector<Emitted> emitted;
};

TEST_F(RemoteFootstepAudioTest, ConfigureMakesAFully3DSourceAndLoadsBothClips) {
  EXPECT_TRUE(steps->IsConfigured());
  EXPECT_TRUE(steps->HasFootstepClips());
  EXPECT_TRUE(steps->IsSpatial());
  const engine::AudioSource* source = steps->Source();
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->playOnAwake());
  EXPECT_FALSE(source->loop());
  EXPECT_EQ(source->rolloffMode(), engine::AudioRolloffMode::Logarithmic);
  EXPECT_FLOAT_EQ(source->minDistance(), 1.8f);
  EXPECT_FLOAT_EQ(source->maxDistance(), 38.0f);
  EXPECT_FLOAT_EQ(source->dopplerLevel(), 0.08f);
  EXPECT_EQ(source->priority(), 180);
  EXPECT_FLOAT_EQ(steps->HearingDistance(), 38.0f);
}

TEST_F(RemoteFootstepAudioTest, StepsFollowTheSpeedAndTheStanceAndAlternateFromTheSecondClip) {
  struct Case {
    const char* name;
    float speed;
    int stance;
    float interval;
    float volume;
    float pitch;
  } cases[] = {
      {"walking", 3.0f, 0, 0.43f, 0.68f, 0.98f},
      {"running", 6.0f, 0, 0.28f, 0.9f, 1.04f},
      {"crouched", 3.0f, 1, 0.43f, 0.48f, 0.98f},
      {"prone", 3.0f, 2, 0.43f, 0.22f, 0.98f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Going back to the start keeps every case in earshot: the fastest covers 18 m sideways from
    // 20 m out, ending about 27 m away, inside the 38 m limit.
    root->transform()->SetPosition({20, 0, 0});
    // Configure resets the position baseline, so the jump back is not read as speed, and starts
    // the 0.2 s wait again.
    steps->Configure(proxy);
    proxy->SetStance(c.stance);
    engine::AudioMonitor::Clear();
    emitted.clear();
    Walk(3.0, {0, 0, c.speed});
    const auto played = Played();
    // Walking for 3 s gives about seven steps, the first near 0.2 s and then one every 0.43 s, so
    // five leaves room for frame rounding.
    ASSERT_GE(played.size(), 5u);
    for (std::size_t i = 1; i < played.size(); ++i) {
      // A step can only fire in an Update, so the gap may miss the interval by up to one frame.
      EXPECT_NEAR(played[i].time - played[i - 1].time, c.interval, kFrame + 1e-4) << i;
      EXPECT_NE(played[i].clipName, played[i - 1].clipName) << "alternating";
    }
    EXPECT_NEAR(played[0].volume, c.volume, 1e-5f);
    EXPECT_NEAR(played[0].pitch, c.pitch, 1e-5f);
    EXPECT_TRUE(played[0].oneShot);
    ASSERT_EQ(emitted.size(), played.size());
    EXPECT_NEAR(emitted[0].speed, c.speed, 0.01f);
    EXPECT_EQ(emitted[0].at, played[0].position);
  }
}

TEST_F(RemoteFootstepAudioTest, TheFirstStepAfterConfigurePlaysTheSecondClipAfterAFifthOfASecond) {
  const double configured = engine::Time::timeAsDouble();
  Walk(0.5, {0, 0, 3});
  const auto played = Played();
  ASSERT_FALSE(played.empty());
  EXPECT_EQ(played[0].clipName, RemoteFootstepAudio::kStepTwoPath);
  // The wait ends between two frames, so the step may come slightly late but not early.
  EXPECT_GE(played[0].time - configured, 0.2 - 1e-6);
  EXPECT_LT(played[0].time - configured, 0.2 + 2 * kFrame);
}

// Each case breaks one condition: 38.5 m is just beyond the 38 m range, 0.7 m/s is just under the
// 0.75 m/s minimum, and a vertical lift has no horizontal displacement.
TEST_F(RemoteFootstepAudioTest, NothingStepsOutOfEarshotTooSlowLiftedAirborneOrDead) {
  struct Case {
    const char* name;
    std::function<void()> set;
    Vector3 velocity;
  } cases[] = {
      {"38.5 m away", [this] { root->transform()->SetPosition({38.5f, 0, 0}); }, {0, 0, 3}},
      {"0.7 m/s", [] {}, {0, 0, 0.7f}},
      {"a vertical lift", [] {}, {0, 3, 0}},
      {"flagged in the air", [this] { proxy->SetActionFlags(0x40000000); }, {0, 0, 3}},
      {"under the canopy",
       [this] { proxy->SetDropState(static_cast<int>(NetworkDropState::Parachute)); },
       {0, 0, 3}},
      {"dead", [this] { proxy->SetIsAlive(false); }, {0, 0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root->transform()->SetPosition({20, 0, 0});
    // Restores the good values before the case applies its own, so a failure condition from the
    // previous case does not carry over.
    proxy->SetActionFlags(kGroundedFlags);
    proxy->SetDropState(0);
    proxy->SetIsAlive(true);
    c.set();
    // Comes after the case has moved the player, so the new position becomes the baseline and the
    // move itself adds no speed.
    steps->Configure(proxy);
    engine::AudioMonitor::Clear();
    Walk(2.0, c.velocity);
    EXPECT_TRUE(Played().empty());
  }
  EXPECT_TRUE(emitted.empty());

  // Within earshot again (37.5 m), it steps.
  proxy->SetIsAlive(true);
  root->transform()->SetPosition({37.5f, 0, 0});
  // Walking 3 m sideways from 37.5 m ends about 37.6 m away, still within range.
  Walk(1.0, {0, 0, 3});
  EXPECT_FALSE(Played().empty());
}

TEST_F(RemoteFootstepAudioTest, WithoutAListenerTheMainCameraHearsAndWithNeitherNothingPlays) {
  engine::Destroy(engine::GameObject::Find("Listener"));
  Walk(1.0, {0, 0, 3});
  EXPECT_TRUE(Played().empty());
  auto* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  camera->transform()->SetPosition({25, 0, 0});
  // The first walk searches at about 0 and 0.75 s, so the next search falls near 1.5 s, half a
  // second into this walk, and leaves about a second for steps.
  Walk(1.5, {0, 0, 3});  // found within 0.75 s of the last search
  EXPECT_FALSE(Played().empty());
}

}  // namespace
}  // namespace Zor::Networking
