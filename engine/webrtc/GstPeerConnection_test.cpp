/*
 * Runs two GStreamer peer connections against each other in one process and checks the sound that
 * comes out of the far end. The fixture keeps WebRtc::Update running as a coroutine, since
 * operations end and events are raised only through it; Await and Listen pump frames so that it
 * gets its turn. The first test passes descriptions by hand from a to b and back, then measures
 * the level of a tone while the sending track is enabled and again after it is disabled. The
 * second feeds one connection descriptions it must refuse, and an operation after Close.
 */
#include "engine/webrtc/GstPeerConnection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "engine/webrtc/AudioStreamTrack.h"
#include "engine/webrtc/WebRtc.h"

namespace engine {
namespace {

class Pump : public Behaviour {
  ZOR_COMPONENT(Pump)
};

/// A looping one-second clip of a `hz` sine at amplitude 0.5.
std::shared_ptr<AudioClip> ToneClip(float hz) {
  // One second at 48000 Hz holds a whole number of cycles for an integer hz (440 cycles for 440),
  // so the loop point joins without a jump that would add other frequencies.
  auto clip = AudioClip::Create("tone", 48000, 1, 48000);
  std::vector<float> data(48000);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = 0.5f * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / 48000.0f);
  clip->SetData(data, 0);
  return clip;
}

class GstPeerConnectionTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Must come after the base SetUp. Without this routine Await would run into its limit and
    // OnTrack would never be raised.
    GameObject::Create("Pump")->AddComponent<Pump>()->StartCoroutine(WebRtc::Update());
  }
  /// Pumps frames until the operation ends; fails the test when it does not within 10 s.
  RtcOperation Await(RtcOperation op) {
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. After
    // a timeout the caller gets the operation back still pending, with an empty desc().
    EXPECT_TRUE(PumpUntil([&] { return op.isDone(); }, 10.0));
    EXPECT_FALSE(op.isError()) << op.error();
    return op;
  }
  /// The samples that arrived in `stream` over `seconds` of wall time.
  std::vector<float> Listen(AudioStream& stream, double seconds) {
    std::vector<float> heard, block(4800);
    PumpUntil(
        [&] {
          const std::size_t n = stream.Read(block.data(), block.size());
          heard.insert(heard.end(), block.begin(), block.begin() + static_cast<long>(n));
          // Never true, so the pump runs for the full time given; the result of PumpUntil is of no
          // interest here.
          return false;
        },
        seconds);
    return heard;
  }
  static float Level(const std::vector<float>& samples, float hz) {
    return AudioMixer::ToneLevel(samples, 1, 0, 48000, hz);
  }
};

TEST_F(GstPeerConnectionTest, TwoPeersConnectOverLoopbackAndTheToneArrivesWhileTheTrackIsEnabled) {
  // A sends a 440 Hz tone from a silent source (volume 0: the track takes the clip before volume).
  auto* source = GameObject::Create("A source")->AddComponent<AudioSource>().get();
  source->SetPlayOnAwake(false);
  source->SetClip(ToneClip(440.0f));
  source->SetLoop(true);
  source->SetVolume(0.0f);
  source->Play();
  auto a = WebRtc::CreatePeerConnection();
  auto b = WebRtc::CreatePeerConnection();
  auto track = std::make_shared<AudioStreamTrack>(source);
  ASSERT_TRUE(a->AddTrack(track, std::make_shared<MediaStream>()));
  // A new stream makes no difference: the refusal goes by the track.
  EXPECT_FALSE(a->AddTrack(track, std::make_shared<MediaStream>())) << "a track is added once";

  std::shared_ptr<AudioStreamTrack> arrived;
  // The handler writes to a local by reference and runs inside a pumped frame, so `arrived` is set
  // only while the test pumps.
  b->OnTrack.Add([&](const RtcTrackEvent& e) {
    EXPECT_EQ(e.track->kind(), RtcTrackKind::Audio);
    arrived = std::dynamic_pointer_cast<AudioStreamTrack>(e.track);
  });
  std::vector<RtcPeerConnectionState> statesB;
  b->OnConnectionStateChange.Add([&](RtcPeerConnectionState s) { statesB.push_back(s); });

  const RtcOperation offer = Await(a->CreateOffer());
  const RtcOperation localA = Await(a->SetLocalDescription(offer.desc()));
  // Every candidate is a host candidate on 127.0.0.1, and the description carries them.
  const std::string& sdpA = localA.desc().sdp;
  const std::regex candidate("a=candidate:\\S+ \\d+ \\S+ \\d+ (\\S+) \\d+ typ (\\S+)");
  int candidates = 0;
  for (auto it = std::sregex_iterator(sdpA.begin(), sdpA.end(), candidate); it != std::sregex_iterator(); ++it) {
    ++candidates;
    EXPECT_EQ((*it)[1].str(), "127.0.0.1");
    EXPECT_EQ((*it)[2].str(), "host");
  }
  // Guards the loop above, which would pass without checking anything if no candidate matched.
  EXPECT_GT(candidates, 0) << sdpA;
  EXPECT_EQ(a->LocalDescription().sdp, sdpA);

  // b gets the description returned by SetLocalDescription, not the bare offer, because that one
  // includes the candidates; no candidate is sent separately. The answer goes back to a in the
  // same way.
  Await(b->SetRemoteDescription(localA.desc()));
  const RtcOperation answer = Await(b->CreateAnswer());
  const RtcOperation localB = Await(b->SetLocalDescription(answer.desc()));
  Await(a->SetRemoteDescription(localB.desc()));

  // The track and the Connected state are awaited together, so their order does not matter. ASSERT
  // stops the test here, since the lines below dereference `arrived`.
  ASSERT_TRUE(PumpUntil([&] { return arrived && b->ConnectionState() == RtcPeerConnectionState::Connected; }, 15.0));
  EXPECT_NE(std::find(statesB.begin(), statesB.end(), RtcPeerConnectionState::Connected), statesB.end());
  Listen(*arrived->stream(), 0.3);  // let the first packets settle
  const auto loud = Listen(*arrived->stream(), 1.0);
  // 24000 samples are half a second at 48000 Hz, so up to half of the listened second may be
  // missing before this fails.
  ASSERT_GT(loud.size(), 24000u);
  EXPECT_GT(Level(loud, 440.0f), 0.2f);
  // 550 Hz is not in the clip; a level 20 times lower there shows that the 440 Hz reading is the
  // tone and not broadband noise.
  EXPECT_GT(Level(loud, 440.0f), 20.0f * Level(loud, 550.0f));

  track->SetEnabled(false);
  // Discards sound that was already on its way when the track was switched off; otherwise the tail
  // of the tone would count as part of `quiet`.
  Listen(*arrived->stream(), 0.3);
  const auto quiet = Listen(*arrived->stream(), 1.0);
  EXPECT_GT(quiet.size(), 24000u) << "a disabled track still sends: silence";
  EXPECT_LT(Level(quiet, 440.0f), 0.01f);
  // The tone level covers one frequency only; the RMS covers the whole signal, so noise at another
  // pitch would fail here.
  EXPECT_LT(AudioMixer::Rms(quiet), 0.01f);

  a->Close();
  b->Close();
  EXPECT_EQ(a->ConnectionState(), RtcPeerConnectionState::Closed);
  EXPECT_TRUE(arrived->stopped());
}

TEST_F(GstPeerConnectionTest, RefusedDescriptionsCarryTheLibrarysMessage) {
  auto peer = WebRtc::CreatePeerConnection();
  RtcOperation garbage = peer->SetRemoteDescription({RtcSdpType::Offer, "not sdp at all"});
  // Await is not used, because it fails the test on an operation that ends with an error, which is
  // the expected end here.
  ASSERT_TRUE(PumpUntil([&] { return garbage.isDone(); }, 10.0));
  EXPECT_TRUE(garbage.isError());
  EXPECT_FALSE(garbage.error().empty());
  // An answer with no offer made: the library refuses it in its own words.
  RtcOperation early = peer->SetRemoteDescription(
      {RtcSdpType::Answer, "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                           "c=IN IP4 0.0.0.0\r\na=mid:audio0\r\na=rtpmap:111 OPUS/48000/2\r\n"});
  ASSERT_TRUE(PumpUntil([&] { return early.isDone(); }, 10.0));
  EXPECT_TRUE(early.isError());
  EXPECT_FALSE(early.error().empty());
  peer->Close();
  RtcOperation after = peer->CreateOffer();
  // No frame is pumped in between: the operation has to be over by the time CreateOffer returns.
  EXPECT_TRUE(after.isError()) << "a closed connection refuses at once";
}

}  // namespace
}  // namespace engine
