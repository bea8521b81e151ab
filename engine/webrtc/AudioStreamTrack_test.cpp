/*
 * Feeds a track from a looping, silent source and collects what its sink receives, then compares
 * that with the clip. The fixture builds clip, source and track in that order but does not start
 * playback; each test calls Play and then one Feed to mark the start before it advances time. The
 * remote case uses a track of its own.
 */
#include "engine/webrtc/AudioStreamTrack.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class AudioStreamTrackTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // 1000 frames at 1000 Hz last one second, so the seconds run in a test convert directly to
    // sample counts.
    clip = AudioClip::Create("ramp", 1000, 1, 1000);
    std::vector<float> ramp(1000);
    // Each sample's value encodes its own frame, so a skipped, repeated or misplaced sample shows
    // up in the comparison.
    for (int i = 0; i < 1000; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<float>(i) / 1000.0f;
    clip->SetData(ramp, 0);
    source = GameObject::Create("Mic")->AddComponent<AudioSource>().get();
    source->SetPlayOnAwake(false);
    source->SetClip(clip);
    source->SetLoop(true);
    source->SetVolume(0.0f);
    track = std::make_shared<AudioStreamTrack>(source);
    track->SetSink([this](std::span<const float> samples, int rate) {
      sent.insert(sent.end(), samples.begin(), samples.end());
      rates.push_back(rate);
    });
  }
  std::shared_ptr<AudioClip> clip;
  AudioSource* source = nullptr;
  std::shared_ptr<AudioStreamTrack> track;
  std::vector<float> sent;
  std::vector<int> rates;
};

TEST_F(AudioStreamTrackTest, SendsTheClipsSamplesTheSourcePassedBeforeVolumeWrappingTheLoop) {
  EXPECT_TRUE(track->isLocal());
  EXPECT_EQ(track->kind(), RtcTrackKind::Audio);
  EXPECT_EQ(track->sampleRate(), 1000);
  track->Feed();  // not playing: nothing
  EXPECT_TRUE(sent.empty());
  source->Play();
  track->Feed();  // the first feed only marks where it starts
  EXPECT_TRUE(sent.empty());
  RunFor(0.75, 0.25f);
  track->Feed();
  // The position goes from 750 to 250, which is 500 samples; with the 750 before, that makes 1250.
  RunFor(0.5, 0.25f);  // wraps round the one-second loop
  track->Feed();
  ASSERT_EQ(sent.size(), 1250u);
  for (std::size_t i = 0; i < sent.size(); ++i) ASSERT_FLOAT_EQ(sent[i], static_cast<float>(i % 1000) / 1000.0f);
  EXPECT_EQ(rates.back(), 1000);
}

TEST_F(AudioStreamTrackTest, DisabledTrackSendsSilenceOfTheSameLengthAndAStoppedOneNothing) {
  source->Play();
  track->Feed();
  track->SetEnabled(false);
  RunFor(0.5, 0.25f);
  track->Feed();
  ASSERT_EQ(sent.size(), 500u);
  for (float v : sent) ASSERT_EQ(v, 0.0f);
  track->Stop();
  // The source plays on, so the unchanged count is due to the stopped track.
  RunFor(0.5, 0.25f);
  track->Feed();
  EXPECT_EQ(sent.size(), 500u);
}

TEST_F(AudioStreamTrackTest, RemoteTrackCarriesItsStream) {
  auto stream = std::make_shared<AudioStream>(48000, 1.0f);
  AudioStreamTrack remote(stream);
  EXPECT_FALSE(remote.isLocal());
  EXPECT_EQ(remote.stream(), stream);
  remote.Stop();
  EXPECT_TRUE(stream->closed()) << "a stopped remote track ends its stream";
  EXPECT_EQ(track->stream(), nullptr);
}

}  // namespace
}  // namespace engine
