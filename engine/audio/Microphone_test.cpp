/*
 * Checks the recording devices by stepping simulated frames instead of waiting on real sound
 * hardware. A test installs the device it needs, starts a recording, lets RunFor advance the
 * frames, then compares the reported position and the clip's samples with what that much time
 * should give. An empty device name means the first installed device, so the calls that use it and
 * those that give the name reach the same recording.
 */
#include "engine/audio/Microphone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class MicrophoneTest : public testing::EngineTest {};

// Takes the absolute value so negative half-waves count too; an empty or silent clip gives exactly
// 0.
float ClipPeak(const AudioClip& clip) {
  float peak = 0.0f;
  for (float v : clip.data()) peak = std::max(peak, std::fabs(v));
  return peak;
}

TEST_F(MicrophoneTest, NoDeviceByDefault) {
  EXPECT_TRUE(Microphone::devices().empty());
  EXPECT_EQ(Microphone::Start("", true, 1, 16000), nullptr);
  EXPECT_TRUE(log().Contains("no recording device", LogType::Error));
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 0);
}

TEST_F(MicrophoneTest, TestDeviceRecordsAToneIntoALoopingClip) {
  // At 16 kHz a 250 Hz tone has 64 samples per period, so its crest falls exactly on sample 16 and
  // the amplitude can be checked there.
  Microphone::InstallTestDevice("Test Microphone", 250.0f, 0.5f);
  ASSERT_EQ(Microphone::devices(), std::vector<std::string>{"Test Microphone"});
  int lo = 0, hi = 0;
  ASSERT_TRUE(Microphone::GetDeviceCaps("Test Microphone", lo, hi));
  EXPECT_EQ(lo, 8000);
  EXPECT_EQ(hi, 48000);

  auto clip = Microphone::Start("", true, 1, 16000);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), 16000);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 16000);
  EXPECT_TRUE(Microphone::IsRecording("Test Microphone"));
  EXPECT_EQ(Microphone::GetPosition(""), 0);

  // 0.25 s at 16000 Hz is 4000 frames, still within the first pass over the clip.
  RunFor(0.25, 0.05f);
  EXPECT_EQ(Microphone::GetPosition(""), 4000);
  std::vector<float> head(4000);
  ASSERT_TRUE(clip->GetData(head, 0));
  float peak = 0.0f;
  for (float v : head) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.5f, 1e-3f);
  EXPECT_NEAR(head[16], 0.5f, 1e-4f) << "a quarter period of 250 Hz at 16 kHz";

  // 1.25 s in all is 20000 frames; less one clip of 16000 that leaves 4000 again.
  RunFor(1.0, 0.05f);
  EXPECT_TRUE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 4000) << "wrapped round the one-second clip";
  Microphone::End("");
  EXPECT_FALSE(Microphone::IsRecording(""));
}

TEST_F(MicrophoneTest, NonLoopingRecordingStopsAtTheEndAndFrequencyIsClamped) {
  Microphone::InstallTestDevice("Narrow", 100.0f, 0.2f, 8000, 11025);
  auto clip = Microphone::Start("Narrow", false, 1, 44100);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frequency(), 11025);
  // Runs past the one-second clip without calling End, so the recording must have stopped by
  // itself.
  RunFor(1.2, 0.1f);
  EXPECT_FALSE(Microphone::IsRecording("Narrow"));
  // An unknown name fails; it does not fall back to the installed device.
  EXPECT_EQ(Microphone::Start("Other", true, 1, 8000), nullptr);
  Microphone::RemoveAllDevices();
  EXPECT_TRUE(Microphone::devices().empty());
}

TEST_F(MicrophoneTest, StalledDeviceStartsARecordingThatNeverMoves) {
  Microphone::InstallStalledTestDevice("Stuck");
  auto clip = Microphone::Start("Stuck", true, 1, 48000);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->frequency(), 48000);
  RunFor(1.0, 0.05f);
  EXPECT_TRUE(Microphone::IsRecording("Stuck"));
  EXPECT_EQ(Microphone::GetPosition("Stuck"), 0);
  EXPECT_EQ(ClipPeak(*clip), 0.0f);
}

}  // namespace
}  // namespace engine
