/*
 * Plays synthetic sine tones through real sources, steps the engine and measures the mix by peak,
 * RMS, zero crossings and tone level. Sines make the expected loudness easy to work out: amplitude
 * A has an RMS of A / sqrt(2). After a change the tests run at least as long as the window they
 * then read, so that nothing from before the change is in it. The last test needs no engine and
 * sends samples through the WAV writer and back through the reader.
 */
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/WavReader.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265f;

/// A mono sine of `hz` at full scale.
std::shared_ptr<AudioClip> Tone(float hz, float seconds, int frequency = AudioMixer::kSampleRate) {
  auto clip = AudioClip::Create("tone", static_cast<int>(seconds * static_cast<float>(frequency)), 1, frequency);
  std::vector<float> data(static_cast<std::size_t>(clip->samples()));
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = std::sin(2.0f * kPi * hz * static_cast<float>(i) / static_cast<float>(frequency));
  }
  clip->SetData(data, 0);
  return clip;
}

/// One channel of interleaved stereo.
std::vector<float> Channel(const std::vector<float>& stereo, int channel) {
  std::vector<float> out;
  for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) out.push_back(stereo[i]);
  return out;
}

class AudioMixerTest : public testing::EngineTest {
 protected:
  // Without an enabled listener HeardBy returns 0 and the sources would be silent, so the fixture
  // puts one in the scene first.
  void SetUp() override {
    EngineTest::SetUp();
    listener = GameObject::Create("Listener")->AddComponent<AudioListener>().get();
  }
  // Starts a looping source. The tones looped here hold whole periods (440 Hz for 0.5 s is 220 of
  // them), so the sine runs on smoothly over the seam and its RMS stays that of a plain sine.
  AudioSource* Loop(std::shared_ptr<AudioClip> clip, float volume) {
    auto* source = GameObject::Create("Loop")->AddComponent<AudioSource>().get();
    source->SetPlayOnAwake(false);
    // The clip has to be set before Play, since changing the clip stops the source.
    source->SetClip(std::move(clip));
    source->SetLoop(true);
    source->SetVolume(volume);
    source->Play();
    return source;
  }
  // Measures both channels together; for a centred source they are equal, so this is also the RMS
  // of one channel.
  static float RecentRms(float seconds) { return AudioMixer::Rms(AudioMixer::Recent(seconds)); }
  AudioListener* listener = nullptr;
};

TEST_F(AudioMixerTest, IsOffUntilAskedThenKeepsTimeExactly) {
  Loop(Tone(440, 1), 1.0f);
  RunFor(0.5);
  EXPECT_FALSE(AudioMixer::enabled());
  EXPECT_EQ(AudioMixer::framesRendered(), 0);
  EXPECT_TRUE(AudioMixer::Recent(1).empty());

  AudioMixer::Enable();
  std::int64_t tapped = 0;
  const int tap =
      AudioMixer::AddTap([&](std::span<const float> mix) { tapped += static_cast<std::int64_t>(mix.size()); });
  // 60 steps of 800 frames make 48000; one frame of slack allows for 1/60 not being exact in
  // float.
  for (int i = 0; i < 60; ++i) Step(1.0f / 60.0f);
  EXPECT_NEAR(static_cast<double>(AudioMixer::framesRendered()), 48000.0, 1.0);
  EXPECT_EQ(tapped, AudioMixer::framesRendered() * 2);
  // The tap refers to the local counter, so it must be removed before that goes out of scope.
  AudioMixer::RemoveTap(tap);
  Step();
  EXPECT_EQ(tapped, 48000 * 2);
  // Asking for more than was rendered gives just what there is, with no silence added in front.
  EXPECT_EQ(AudioMixer::Recent(20).size(), static_cast<std::size_t>(AudioMixer::framesRendered()) * 2);
}

TEST_F(AudioMixerTest, LoudnessFollowsVolumeMuteListenerAndPause) {
  AudioMixer::Enable();
  auto* source = Loop(Tone(440, 0.5f), 0.5f);
  RunFor(1.0);
  const float full = 0.5f / std::sqrt(2.0f);  // RMS of a sine at amplitude 0.5
  EXPECT_NEAR(RecentRms(0.5f), full, 0.01f);
  source->SetMute(true);
  RunFor(0.2);
  // A muted source adds nothing at all to the buffer, so the silence is exact and needs no
  // tolerance.
  EXPECT_EQ(AudioMixer::Peak(AudioMixer::Recent(0.1f)), 0.0f);
  EXPECT_TRUE(source->isPlaying()) << "a muted loop keeps playing silently";
  source->SetMute(false);
  AudioListener::SetVolume(0.5f);
  RunFor(0.2);
  EXPECT_NEAR(RecentRms(0.1f), full * 0.5f, 0.01f);
  AudioListener::SetPause(true);
  RunFor(0.2);
  EXPECT_EQ(AudioMixer::Peak(AudioMixer::Recent(0.1f)), 0.0f);
  AudioListener::SetPause(false);
  source->Pause();
  RunFor(0.2);
  EXPECT_EQ(AudioMixer::Peak(AudioMixer::Recent(0.1f)), 0.0f);
  listener->SetEnabled(false);  // nobody listens
  // Resumes the source so that the missing listener is the one cause left for the silence.
  source->UnPause();
  RunFor(0.2);
  EXPECT_EQ(AudioMixer::Peak(AudioMixer::Recent(0.1f)), 0.0f);
}

TEST_F(AudioMixerTest, ClipsEndLoopsWrapAndPitchAndRateChangeTheSpeed) {
  AudioMixer::Enable();
  // A 0.5 s tone sampled at 24 kHz, played at pitch 2: a quarter second of sound, twice the frequency.
  auto* once = GameObject::Create("Once")->AddComponent<AudioSource>().get();
  once->SetPlayOnAwake(false);
  once->SetClip(Tone(300, 0.5f, 24000));
  once->SetPitch(2.0f);
  once->Play();
  // The step per output frame is 2 * 24000 / 48000 = 1, so the clip's frames are copied one for
  // one and 300 Hz comes out as 600 Hz.
  Step(0.2f);
  const std::vector<float> first = Channel(AudioMixer::Recent(0.2f), 0);
  int crossings = 0;
  for (std::size_t i = 1; i < first.size(); ++i) crossings += (first[i - 1] < 0.0f) != (first[i] < 0.0f);
  // A sine crosses zero twice per period, which gives 240 crossings.
  EXPECT_NEAR(crossings, 2 * 600 * 0.2, 4);  // 600 Hz for 0.2 s
  EXPECT_NEAR(AudioMixer::ToneLevel(first, 1, 0, AudioMixer::kSampleRate, 600), 1.0f, 0.05f);
  EXPECT_LT(AudioMixer::ToneLevel(first, 1, 0, AudioMixer::kSampleRate, 300), 0.05f);
  // The clip has 0.1 s left, which pitch 2 plays in 0.05 s, so it ends within this step; the next
  // step is silent throughout.
  Step(0.1f);
  Step(0.1f);
  EXPECT_FALSE(once->isPlaying());
  EXPECT_EQ(AudioMixer::Peak(AudioMixer::Recent(0.1f)), 0.0f);

  // A 0.1 s loop sounds for as long as it plays.
  Loop(Tone(500, 0.1f), 1.0f);
  RunFor(1.0);
  // A full-scale sine has an RMS of about 0.707; a clip that stopped after its first 0.1 s would
  // leave this window near silent.
  EXPECT_GT(AudioMixer::Rms(AudioMixer::Recent(0.9f)), 0.6f);
}

TEST_F(AudioMixerTest, OneShotsOverlapAndADelayWaits) {
  AudioMixer::Enable();
  auto* source = GameObject::Create("Effects")->AddComponent<AudioSource>().get();
  source->SetVolume(0.5f);
  auto clip = Tone(440, 0.25f);
  source->PlayOneShot(clip, 1.0f);
  source->PlayOneShot(clip, 1.0f);  // in phase: twice as loud
  Step(0.1f);
  EXPECT_NEAR(AudioMixer::Peak(AudioMixer::Recent(0.1f)), 1.0f, 0.01f);
  // 0.15 s of each one-shot is left, so both end halfway through and the last 0.05 s step holds
  // nothing.
  RunFor(0.3, 0.05f);
  EXPECT_EQ(AudioMixer::Peak(AudioMixer::Recent(0.05f)), 0.0f);

  auto* delayed = GameObject::Create("Delayed")->AddComponent<AudioSource>().get();
  delayed->SetPlayOnAwake(false);
  delayed->SetClip(Tone(440, 1.0f));
  delayed->PlayDelayed(0.3f);
  Step(0.2f);
  EXPECT_EQ(AudioMixer::Peak(AudioMixer::Recent(0.2f)), 0.0f);
  // 0.1 s of the delay is left, so the sound starts in the middle of this step.
  Step(0.2f);
  const std::vector<float> step = AudioMixer::Recent(0.2f);
  // Half of the step is 9600 floats; leaving out 200 of them (100 frames) beside the midpoint
  // allows for rounding of the start.
  EXPECT_EQ(AudioMixer::Peak(std::span(step).first(step.size() / 2 - 200)), 0.0f);
  EXPECT_GT(AudioMixer::Peak(std::span(step).last(step.size() / 2 - 200)), 0.9f);
}

TEST_F(AudioMixerTest, ThreeDimensionalSourcesRollOffAndComeFromTheirSide) {
  AudioMixer::Enable();
  auto* shot = Loop(Tone(440, 0.5f), 1.0f);
  shot->SetSpatialBlend(1.0f);
  shot->SetMinDistance(3.5f);
  shot->SetMaxDistance(140.0f);
  shot->transform()->SetPosition({0, 0, 3.5f});
  RunFor(0.3);
  const float near = RecentRms(0.2f);
  EXPECT_NEAR(near, 1.0f / std::sqrt(2.0f), 0.02f);
  shot->transform()->SetPosition({0, 0, 139.0f});
  RunFor(0.3);
  // Logarithmic roll-off gives 3.5 / 139, about 0.025 of the full level.
  EXPECT_NEAR(RecentRms(0.2f), near * 3.5f / 139.0f, 0.002f);
  // Just beyond the maximum distance of 140 the sound is cut, not merely faint.
  shot->transform()->SetPosition({0, 0, 141.0f});
  RunFor(0.3);
  EXPECT_EQ(AudioMixer::Peak(AudioMixer::Recent(0.2f)), 0.0f);

  // To the listener's right: the left channel fades out.
  shot->transform()->SetPosition({3.0f, 0, 0});
  RunFor(0.3);
  const std::vector<float> mix = AudioMixer::Recent(0.2f);
  EXPECT_GT(AudioMixer::Rms(Channel(mix, 1)), 0.6f);
  EXPECT_LT(AudioMixer::Rms(Channel(mix, 0)), 0.01f);
}

TEST(WavWriterTest, WritesWholeFilesAndStreamsThatReadBack) {
  const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, NAN, 0.25f};
  WavData decoded;
  std::string error;
  ASSERT_TRUE(WavReader::Decode(WavWriter::Encode(samples, 2, 48000), decoded, error)) << error;
  EXPECT_EQ(decoded.channels, 2);
  EXPECT_EQ(decoded.frequency, 48000);
  ASSERT_EQ(decoded.samples.size(), samples.size());
  // Out-of-range 2.0 is expected back as 1.0 and NaN as silence.
  const std::vector<float> expected = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.0f, 0.0f, 0.25f};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(decoded.samples[i], expected[i], 1e-4f) << i;

  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("zor-wav-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "mix.wav").string();
  {
    WavWriter writer;
    ASSERT_TRUE(writer.Open(path, 2, 48000, error)) << error;
    EXPECT_TRUE(writer.Append(std::span(samples).first(4)));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file appears whole, when closed";
    EXPECT_TRUE(writer.Append(std::span(samples).last(4)));
    // Two appends of four floats are eight samples, which is four stereo frames.
    EXPECT_EQ(writer.frames(), 4);
  }  // closed by the destructor
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WavReader::Decode(bytes, decoded, error)) << error;
  EXPECT_EQ(decoded.samples.size(), samples.size());
  // Exactly one entry in the folder shows that the writer left no temporary file beside the
  // result.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  WavWriter bad;
  EXPECT_FALSE(bad.Open((folder / "missing" / "x.wav").string(), 2, 48000, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(bad.Open(path, 0, 48000, error));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace engine
