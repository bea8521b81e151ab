/*
 * Drives audio sources through simulated frames and checks what they report, with no sound output
 * involved. The fixture adds a listener to the scene before each test, because audible volume
 * falls to zero without one. Tests build silent clips of known length, start playback, step the
 * clock with RunFor, then read the source's own state or the records that AudioMonitor keeps of
 * started plays. Expected values follow from clip length, pitch, distance and volume settings, so
 * a change to any of those rules shows up as a wrong number.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMonitor.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class AudioSourceTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject::Create("Listener")->AddComponent<AudioListener>();
  }
  // The frame count is seconds times frequency, cut to a whole number: 0.3 s at the default 1000
  // Hz gives a mono clip of 300 frames.
  static std::shared_ptr<AudioClip> Clip(const char* name, float seconds, int frequency = 1000) {
    return AudioClip::Create(name, static_cast<int>(seconds * frequency), 1, frequency);
  }
  AudioSource* MakeSource(const char* name = "Source") { return GameObject::Create(name)->AddComponent<AudioSource>(); }
};

TEST_F(AudioSourceTest, OneShotIsRecordedWithItsClipVolumeAndTime) {
  AudioSource* src = MakeSource("Gun");
  src->transform()->SetPosition({3, 0, 4});
  src->SetVolume(0.8f);
  // Moves the clock on first, so the recorded time is compared with a moment other than the start.
  RunFor(1.0, 0.1f);
  auto shot = Clip("shot", 0.3f);
  src->PlayOneShot(shot, 0.5f);

  ASSERT_EQ(AudioMonitor::played().size(), 1u);
  const AudioPlayRecord& r = AudioMonitor::played()[0];
  EXPECT_EQ(r.clip, shot);
  EXPECT_EQ(r.clipName, "shot");
  EXPECT_TRUE(r.oneShot);
  EXPECT_FLOAT_EQ(r.volume, 0.4f) << "source volume times the scale";
  EXPECT_NEAR(r.time, Time::timeAsDouble(), 1e-9);
  EXPECT_EQ(r.position, Vector3(3, 0, 4));
  EXPECT_EQ(r.source, Ref<AudioSource>(src));
  ASSERT_EQ(src->oneShots().size(), 1u);
  EXPECT_FLOAT_EQ(src->oneShots()[0].volumeScale, 0.5f);

  EXPECT_TRUE(src->isPlaying()) << "a sounding one-shot counts as playing";
  // 0.2 s of the 0.3 s clip have now passed; the next run brings it to 0.4 s, beyond the end.
  RunFor(0.2, 0.1f);
  EXPECT_TRUE(src->isPlaying());
  RunFor(0.2, 0.1f);
  EXPECT_FALSE(src->isPlaying()) << "over after the clip's length";
  EXPECT_EQ(src->clip(), nullptr) << "a one-shot does not take the source's clip";

  // Muting does not suppress the record: the play is still logged, with volume 0, which makes it
  // the second one for this clip.
  src->SetMute(true);
  src->PlayOneShot(shot);
  EXPECT_FLOAT_EQ(AudioMonitor::played().back().volume, 0.0f);
  EXPECT_EQ(AudioMonitor::PlayedClip("shot").size(), 2u);
  // A null clip only logs a warning, so the number of records stays at 2.
  src->PlayOneShot(nullptr);
  EXPECT_TRUE(log().Contains("PlayOneShot without a clip", LogType::Warning));
  EXPECT_EQ(AudioMonitor::played().size(), 2u);
}

struct LoopCase {
  const char* name;
  bool loop;
  float pitch;
  double runFor;
  bool playingAfter;
};

class AudioLoopTest : public AudioSourceTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(AudioLoopTest, PlaybackFollowsClipLengthLoopAndPitch) {
  const LoopCase& c = GetParam();
  AudioSource* src = MakeSource();
  src->SetClip(Clip("loop", 0.5f));
  src->SetLoop(c.loop);
  src->SetPitch(c.pitch);
  src->Play();
  RunFor(c.runFor, 0.05f);
  EXPECT_EQ(src->isPlaying(), c.playingAfter);
  if (c.playingAfter) {
    EXPECT_GE(src->time(), 0.0f);
    EXPECT_LT(src->time(), 0.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Playback, AudioLoopTest,
                         ::testing::Values(LoopCase{"LoopingPastLength", true, 1.0f, 1.3, true},
                                           LoopCase{"OneShotPastLength", false, 1.0f, 0.6, false},
                                           LoopCase{"OneShotBeforeEnd", false, 1.0f, 0.4, true},
                                           LoopCase{"DoublePitchEndsEarly", false, 2.0f, 0.3, false},
                                           LoopCase{"HalfPitchStillPlaying", false, 0.5f, 0.8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioSourceTest, LoopingTimeWrapsAndPlaybackUsesUnscaledTime) {
  AudioSource* src = MakeSource();
  src->SetClip(Clip("music", 1.0f));
  src->SetLoop(true);
  // With the scale at 0, scaled time stands still, so any progress must come from unscaled time.
  // After 1.25 s the 1 s loop has wrapped once and stands at 0.25 s.
  Time::SetTimeScale(0.0f);
  src->Play();
  RunFor(1.25, 0.05f);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.25f, 1e-3f) << "audio is not slowed by the time scale";
  Time::SetTimeScale(1.0f);

  // Pause keeps the position while time runs on, and UnPause resumes from there; Stop, by
  // contrast, returns the position to 0.
  src->Pause();
  RunFor(0.5, 0.05f);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.25f, 1e-3f);
  src->UnPause();
  EXPECT_TRUE(src->isPlaying());
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_FLOAT_EQ(src->time(), 0.0f);
}

TEST_F(AudioSourceTest, PlayNeedsAClipAndAnEnabledSource) {
  AudioSource* src = MakeSource("Empty");
  src->Play();
  src->Play();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(log().Count(LogType::Warning), 1) << "warned once";

  src->SetClip(Clip("c", 1.0f));
  src->SetEnabled(false);
  src->Play();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(AudioMonitor::played().empty());

  // Nothing calls Play here and the test never sets play on awake, so this relies on that setting
  // being on by default.
  src->SetEnabled(true);  // play on awake
  EXPECT_TRUE(src->isPlaying());
  src->SetEnabled(false);
  EXPECT_FALSE(src->isPlaying()) << "disabling stops";
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheObjectActivates) {
  GameObject* go = GameObject::Create("Ambience");
  // Deactivated before the component is added, so the clip and the setting are in place by the
  // time activation triggers playback.
  go->SetActive(false);
  AudioSource* src = go->AddComponent<AudioSource>();
  src->SetClip(Clip("wind", 2.0f));
  src->SetPlayOnAwake(true);
  EXPECT_FALSE(src->isPlaying());
  go->SetActive(true);
  EXPECT_TRUE(src->isPlaying());
  ASSERT_EQ(AudioMonitor::played().size(), 1u);
  EXPECT_FALSE(AudioMonitor::played()[0].oneShot);
}

TEST_F(AudioSourceTest, PlayClipAtPointUsesATemporaryThreeDimensionalSource) {
  auto boom = Clip("boom", 0.5f);
  AudioSource* src = AudioSource::PlayClipAtPoint(boom, {10, 0, 0}, 0.9f);
  ASSERT_NE(src, nullptr);
  // The Ref is taken while the object lives, so the test can still ask whether it is valid after
  // the object has been destroyed.
  Ref<GameObject> temp(src->gameObject());
  EXPECT_EQ(temp->name(), "One shot audio");
  EXPECT_FLOAT_EQ(src->spatialBlend(), 1.0f);
  ASSERT_EQ(AudioMonitor::played().size(), 1u);
  const auto& r = AudioMonitor::played()[0];
  EXPECT_EQ(r.position, Vector3(10, 0, 0));
  EXPECT_FLOAT_EQ(r.volume, 0.9f);
  EXPECT_NEAR(r.audibleVolume, 0.09f, 1e-5f) << "logarithmic roll-off: min distance 1 over 10 m";
  RunFor(0.6, 0.05f);
  EXPECT_FALSE(temp.valid()) << "destroyed after the clip";
  EXPECT_EQ(AudioSource::PlayClipAtPoint(nullptr, {}, 1.0f), nullptr);
}

TEST_F(AudioSourceTest, AudibleVolumeAppliesDistanceListenerAndMute) {
  AudioSource* src = MakeSource();
  src->transform()->SetPosition({0, 0, 20});
  src->SetSpatialBlend(1.0f);
  src->SetMinDistance(2.0f);
  src->SetMaxDistance(42.0f);
  // The source is 20 m from the listener with a minimum distance of 2, so logarithmic roll-off
  // gives 2 / 20 = 0.1.
  EXPECT_NEAR(src->AudibleVolume(1.0f), 0.1f, 1e-6f);
  src->SetRolloffMode(AudioRolloffMode::Linear);
  // Linear roll-off falls from 1 at the minimum to 0 at the maximum distance: (42 - 20) / (42 - 2)
  // = 0.55.
  EXPECT_NEAR(src->AudibleVolume(1.0f), 0.55f, 1e-6f);
  src->SetSpatialBlend(0.5f);
  // The blend mixes the undamped and the damped level: 0.5 * 1 + 0.5 * 0.55 = 0.775.
  EXPECT_NEAR(src->AudibleVolume(1.0f), 0.775f, 1e-6f) << "half 2D, half 3D";
  // Fully 2D, so distance no longer counts and only the listener volume scales the result: 0.8 *
  // 0.5 = 0.4.
  src->SetSpatialBlend(0.0f);
  AudioListener::SetVolume(0.5f);
  EXPECT_NEAR(src->AudibleVolume(0.8f), 0.4f, 1e-6f);
  src->SetIgnoreListenerVolume(true);
  EXPECT_NEAR(src->AudibleVolume(0.8f), 0.8f, 1e-6f);
  // Ignoring the listener's volume does not exempt a source from its pause, which has a setting of
  // its own.
  AudioListener::SetPause(true);
  EXPECT_FLOAT_EQ(src->AudibleVolume(0.8f), 0.0f);
  AudioListener::SetPause(false);
  src->SetMute(true);
  EXPECT_FLOAT_EQ(src->AudibleVolume(0.8f), 0.0f);
  src->SetMute(false);
  // Comes last because the checks above need the listener.
  DestroyImmediate(AudioListener::Find()->gameObject());
  EXPECT_FLOAT_EQ(src->AudibleVolume(0.8f), 0.0f) << "nobody listens";
}

TEST_F(AudioSourceTest, ListenerPauseHoldsSourcesUnlessTheyIgnoreIt) {
  AudioSource* music = MakeSource("Music");
  AudioSource* ui = MakeSource("Ui");
  music->SetClip(Clip("m", 1.0f));
  ui->SetClip(Clip("u", 1.0f));
  ui->SetIgnoreListenerPause(true);
  music->Play();
  ui->Play();
  AudioListener::SetPause(true);
  RunFor(0.5, 0.05f);
  EXPECT_NEAR(music->time(), 0.0f, 1e-6f);
  EXPECT_NEAR(ui->time(), 0.5f, 1e-3f);
}

TEST_F(AudioSourceTest, SettingsAreClamped) {
  AudioSource* src = MakeSource();
  src->SetVolume(1.5f);
  src->SetPitch(-9.0f);
  src->SetPriority(999);
  src->SetDopplerLevel(7.0f);
  // The maximum distance cannot end up below the minimum: with 10 set first, the request for 5 is
  // raised to 10.
  src->SetMinDistance(10.0f);
  src->SetMaxDistance(5.0f);
  EXPECT_FLOAT_EQ(src->volume(), 1.0f);
  EXPECT_FLOAT_EQ(src->pitch(), -3.0f);
  EXPECT_EQ(src->priority(), 256);
  EXPECT_FLOAT_EQ(src->dopplerLevel(), 5.0f);
  EXPECT_FLOAT_EQ(src->maxDistance(), 10.0f);
}

}  // namespace
}  // namespace engine
