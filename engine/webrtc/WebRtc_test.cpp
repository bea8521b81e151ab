/*
 * Checks the update path with a scripted fake connection in place of GStreamer: when operations
 * end, how errors and Close reach them, and how often local tracks are fed. Each fixture test
 * starts WebRtc::Update itself, because the moment it starts is part of what is tested. The
 * state-name test needs no application and so stands outside the fixture.
 */
#include "engine/webrtc/WebRtc.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/FakePeerConnection.h"

namespace engine {
namespace {

class Host : public Behaviour {
  ZOR_COMPONENT(Host)
};

class WebRtcTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // After the base SetUp and before any CreatePeerConnection call, which would otherwise not
    // return the fake.
    testing::FakePeerConnection::Install();
    host = GameObject::Create("Host")->AddComponent<Host>().get();
  }
  Host* host = nullptr;
};

TEST_F(WebRtcTest, OperationsEndOnlyThroughTheUpdateAndRoutinesAwaitThem) {
  auto peer = WebRtc::CreatePeerConnection();
  ASSERT_EQ(peer, testing::FakePeerConnection::Last());
  std::vector<std::string> seen;
  // The coroutine reaches its captures through this lambda object, so `flow` has to stay alive
  // until the routine has finished; a temporary lambda would leave it dangling.
  auto flow = [&]() -> Routine {
    RtcOperation offer = peer->CreateOffer();
    co_await offer;
    seen.push_back(offer.isError() ? "error" : offer.desc().sdp);
    RtcOperation local = peer->SetLocalDescription(offer.desc());
    co_await local;
    seen.push_back(local.desc().sdp);
  };
  host->StartCoroutine(flow());
  RunFor(0.1);
  EXPECT_TRUE(seen.empty()) << "no update, no end";
  // One and not two: the routine is suspended at its first co_await, so SetLocalDescription has
  // not been called yet.
  EXPECT_EQ(WebRtc::Pending(), 1u);

  host->StartCoroutine(WebRtc::Update());
  RunFor(0.1);
  // The second text differs from the first because a local description comes back with its
  // candidates.
  EXPECT_EQ(seen, (std::vector<std::string>{"v=0 fake-offer", "v=0 fake-offer candidates"}));
  EXPECT_EQ(peer->LocalDescription().sdp, "v=0 fake-offer candidates");
}

TEST_F(WebRtcTest, FailuresCarryTheLibrarysMessageAndCloseEndsHeldOperations) {
  host->StartCoroutine(WebRtc::Update());
  auto peer = WebRtc::CreatePeerConnection();
  auto fake = testing::FakePeerConnection::Last();
  fake->FailNext(testing::FakePeerConnection::Op::SetRemoteDescription, "bad sdp: m-line 0");
  RtcOperation remote = peer->SetRemoteDescription({RtcSdpType::Answer, "x"});
  // Hold comes after SetRemoteDescription, so that the scripted failure is still delivered while
  // the answer stays open for Close to end.
  fake->Hold();
  RtcOperation answer = peer->CreateAnswer();
  RunFor(0.1);
  EXPECT_TRUE(remote.isError());
  EXPECT_EQ(remote.error(), "bad sdp: m-line 0");
  EXPECT_FALSE(answer.isDone());
  peer->Close();
  // Checked straight after Close, with no frame run in between.
  EXPECT_TRUE(answer.isError());
  EXPECT_EQ(peer->ConnectionState(), RtcPeerConnectionState::Closed);
}

TEST_F(WebRtcTest, LocalTracksAreFedOnceAFrameHoweverManyUpdatesRun) {
  auto clip = AudioClip::Create("loop", 48000, 1, 48000);
  auto* source = GameObject::Create("Mic")->AddComponent<AudioSource>().get();
  source->SetPlayOnAwake(false);
  source->SetClip(clip);
  source->SetLoop(true);
  source->Play();
  // The feed list holds only a weak reference, so this local is what keeps the track fed.
  auto track = std::make_shared<AudioStreamTrack>(source);
  std::size_t fed = 0;
  int calls = 0;
  track->SetSink([&](std::span<const float> samples, int rate) {
    EXPECT_EQ(rate, 48000);
    fed += samples.size();
    ++calls;
  });
  WebRtc::FeedEveryFrame(track);
  host->StartCoroutine(WebRtc::Update());
  host->StartCoroutine(WebRtc::Update());
  RunFor(0.5, 1.0f / 64.0f);
  // 0.5 s in steps of 1/64 s is 32 frames of 750 samples, 24000 in all; the tolerance of 800
  // allows for about one frame more or less.
  EXPECT_NEAR(static_cast<double>(fed), 0.5 * 48000, 800.0);
  // One call a frame gives 32, with one to spare. If both updates fed the track there would be
  // about 64.
  EXPECT_LE(calls, 33);
  track->Stop();
  const std::size_t before = fed;
  // The updates are still running here, so the unchanged count is due to Stop alone.
  RunFor(0.1, 1.0f / 64.0f);
  EXPECT_EQ(fed, before) << "a stopped track is fed no more";
}

TEST(RtcPeerConnectionStateTest, NamesAreTheStandardOnes) {
  EXPECT_EQ(RtcPeerConnectionStateName(RtcPeerConnectionState::New), "New");
  EXPECT_EQ(RtcPeerConnectionStateName(RtcPeerConnectionState::Connecting), "Connecting");
  EXPECT_EQ(RtcPeerConnectionStateName(RtcPeerConnectionState::Connected), "Connected");
  EXPECT_EQ(RtcPeerConnectionStateName(RtcPeerConnectionState::Disconnected), "Disconnected");
  EXPECT_EQ(RtcPeerConnectionStateName(RtcPeerConnectionState::Failed), "Failed");
  EXPECT_EQ(RtcPeerConnectionStateName(RtcPeerConnectionState::Closed), "Closed");
}

}  // namespace
}  // namespace engine
