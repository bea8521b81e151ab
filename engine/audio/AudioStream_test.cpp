/*
 * Checks the sample stream first on its own, then as the input of a playing source. The stream
 * tests write numbered samples, so the values read back show exactly which frames were kept,
 * skipped or zeroed. The source tests feed sine tones and look at two things: how loud each
 * frequency is in the recorded mix, and how many frames are left in the stream, which tells
 * whether it was consumed at playback speed.
 */
#include "engine/audio/AudioStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <thread>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

// Counts upwards from `from`, so each sample's value tells its place: Ramp(6, 7) gives 7 to 12 and
// continues Ramp(6).
std::vector<float> Ramp(std::size_t n, float from = 1.0f) {
  std::vector<float> v(n);
  std::iota(v.begin(), v.end(), from);
  return v;
}

TEST(AudioStreamTest, WaitsForItsThresholdThenDeliversInOrderAndPausesWhenDry) {
  AudioStream stream(1000, 1.0f);
  stream.SetPacing(10, 500);
  const auto first = Ramp(6);
  stream.Write(first.data(), first.size());
  std::vector<float> out(4);
  EXPECT_EQ(stream.Read(out.data(), 4), 0u) << "below the threshold: silence, nothing taken";
  EXPECT_EQ(out, std::vector<float>(4, 0.0f));
  EXPECT_EQ(stream.available(), 6u);

  const auto second = Ramp(6, 7.0f);
  stream.Write(second.data(), second.size());
  EXPECT_EQ(stream.Read(out.data(), 4), 4u);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4}));
  std::vector<float> rest(10);
  EXPECT_EQ(stream.Read(rest.data(), 10), 8u) << "once delivering, it plays what it holds";
  EXPECT_EQ(rest, (std::vector<float>{5, 6, 7, 8, 9, 10, 11, 12, 0, 0}));

  const auto third = Ramp(3, 20.0f);
  stream.Write(third.data(), third.size());
  EXPECT_EQ(stream.Read(out.data(), 4), 0u) << "run dry: it waits for the threshold again";
}

TEST(AudioStreamTest, OverflowDropsTheOldestAndTheLatencyCapSkipsAhead) {
  AudioStream stream(10, 1.0f);  // holds 10 frames
  stream.SetPacing(2, 10);
  // Samples 1 to 14 go into 10 slots, so 1 to 4 are lost and 5 to 14 remain.
  const auto many = Ramp(14);
  stream.Write(many.data(), many.size());
  EXPECT_EQ(stream.available(), 10u);
  EXPECT_EQ(stream.dropped(), 4u);
  std::vector<float> out(3);
  stream.SetPacing(2, 6);  // more than 6 held: skip down to 2
  // Holding 10 exceeds the cap of 6, so 8 are skipped and 13 and 14 remain. With the 4 lost
  // earlier that makes 12 dropped.
  EXPECT_EQ(stream.Read(out.data(), 3), 2u);
  EXPECT_EQ(out, (std::vector<float>{13, 14, 0})) << "the newest frames play";
  EXPECT_EQ(stream.dropped(), 12u);
  EXPECT_EQ(stream.written(), 14u);
}

TEST(AudioStreamTest, ClosedStreamPlaysOutWhatItHoldsThenFinishes) {
  AudioStream stream(1000, 1.0f);
  // Three frames are far below the threshold of 100, so they can only be read because the stream
  // is closed.
  stream.SetPacing(100, 500);
  const auto few = Ramp(3);
  stream.Write(few.data(), few.size());
  stream.Close();
  stream.Write(few.data(), few.size());  // ignored after the close
  EXPECT_FALSE(stream.finished());
  std::vector<float> out(5);
  EXPECT_EQ(stream.Read(out.data(), 5), 3u);
  EXPECT_TRUE(stream.finished());
}

TEST(AudioStreamTest, ConcurrentWriterAndReaderLoseNothingBelowCapacity) {
  AudioStream stream(48000, 2.0f);
  // A threshold of 0 delivers at once, and a cap equal to the ring's 96000 frames rules out
  // skipping. The writer sends 200 * 240 = 48000 frames in total, so overflow cannot occur either,
  // however the threads interleave.
  stream.SetPacing(0, 96000);
  constexpr int kBlocks = 200, kBlock = 240;
  std::thread writer([&] {
    std::vector<float> block(kBlock);
    for (int b = 0; b < kBlocks; ++b) {
      for (int i = 0; i < kBlock; ++i) block[i] = static_cast<float>(b * kBlock + i);
      stream.Write(block.data(), block.size());
    }
  });
  std::vector<float> got;
  std::vector<float> out(100);
  // Reads may return 0 while the writer is behind, so the loop goes by the frames collected and
  // not by the number of reads.
  while (got.size() < static_cast<std::size_t>(kBlocks * kBlock)) {
    const std::size_t n = stream.Read(out.data(), out.size());
    got.insert(got.end(), out.begin(), out.begin() + static_cast<long>(n));
  }
  writer.join();
  // Float holds whole numbers of this size exactly, so order and completeness can be tested with
  // plain equality.
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<float>(i));
}

class AudioSourceInputTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject::Create("Listener")->AddComponent<AudioListener>();
    source = GameObject::Create("Voice")->AddComponent<AudioSource>().get();
    source->SetPlayOnAwake(false);
  }
  // The ring has a second to spare beyond the tone, and the cap of 480000 frames is more than
  // these streams hold, so nothing is dropped or skipped and available() reflects consumption
  // alone.
  static std::shared_ptr<AudioStream> ToneStream(float hz, float seconds) {
    auto stream = std::make_shared<AudioStream>(48000, seconds + 1.0f);
    stream->SetPacing(0, 48000 * 10);
    std::vector<float> tone(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = 0.5f * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / 48000.0f);
    stream->Write(tone.data(), tone.size());
    return stream;
  }
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceInputTest, PlaysEveryInputWithoutAClipAtItsVolume) {
  AudioMixer::Enable();
  auto a = ToneStream(440, 1.0f);
  auto b = ToneStream(660, 1.0f);
  source->SetInput(a);
  source->SetInput(b);
  source->SetInput(a);  // once only
  EXPECT_EQ(source->inputs().size(), 2u);
  source->SetVolume(0.5f);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  RunFor(0.5, 1.0f / 64.0f);
  const auto mix = AudioMixer::Recent(0.4f);
  // Each tone has amplitude 0.5 and the source plays at 0.5, which gives 0.25. Neither input
  // contains 550 Hz, so its level shows that the measurement tells frequencies apart.
  EXPECT_NEAR(AudioMixer::ToneLevel(mix, 2, 0, 48000, 440), 0.25f, 0.02f);
  EXPECT_NEAR(AudioMixer::ToneLevel(mix, 2, 1, 48000, 660), 0.25f, 0.02f);
  EXPECT_LT(AudioMixer::ToneLevel(mix, 2, 0, 48000, 550), 0.01f);
  EXPECT_NEAR(static_cast<double>(a->available()), 0.5 * 48000, 10.0) << "the mix took what it played";
  // A null input removes all the inputs, not just one.
  source->SetInput(nullptr);
  EXPECT_TRUE(source->inputs().empty());
}

TEST_F(AudioSourceInputTest, InputsDrainUnheardWhileNothingMixesAndLeaveWhenFinished) {
  auto a = ToneStream(440, 1.0f);
  source->SetInput(a);
  source->Play();
  RunFor(0.25, 1.0f / 64.0f);  // the mixer is off
  // A quarter of the one-second tone is gone, although no mix was made from it.
  EXPECT_NEAR(static_cast<double>(a->available()), 0.75 * 48000, 10.0);
  AudioMixer::Enable();
  source->SetMute(true);
  RunFor(0.25, 1.0f / 64.0f);
  EXPECT_NEAR(static_cast<double>(a->available()), 0.5 * 48000, 10.0);
  EXPECT_LT(AudioMixer::Peak(AudioMixer::Recent(0.2f)), 1e-6f) << "muted: drained, not heard";
  // Half a second is still held at this point, so running 0.6 s reads it out and lets the source
  // drop the stream.
  a->Close();
  RunFor(0.6, 1.0f / 64.0f);
  EXPECT_TRUE(source->inputs().empty()) << "a closed stream read out leaves";
}

}  // namespace
}  // namespace engine
