/*
 * Runs the voice runtime against a fake peer connection and test microphones, with no network or
 * real device. Run starts one of the runtime's routines, steps frames until a callback fills a
 * Report, and checks that exactly one callback came. The fixture's listeners record status texts
 * and connection events in the order raised, so tests can compare whole sequences. A test installs
 * its microphone and permission before calling Initialize, because that is where the runtime looks
 * for them. FakePeerConnection::Last then gives the connection made there, on which tests raise
 * states and tracks or make the next operation fail.
 */
#include "voice/CloudflareSfuVoiceRuntime.h"

#include <gtest/gtest.h>

#include "engine/audio/Microphone.h"
#include "engine/os/Permissions.h"
#include "engine/testing/EngineTest.h"
#include "engine/testing/FakePeerConnection.h"

namespace Zor::Voice {
namespace {

using engine::testing::FakePeerConnection;
using Runtime = CloudflareSfuVoiceRuntime;

/// What one routine reported.
struct Report {
  // Counts reports of either kind, so a routine that calls both callbacks, or one of them twice,
  // shows up as 2.
  int calls = 0;
  bool ok = false;
  std::string text;  // the SDP on success, the message on failure
  // The three callback makers capture this Report's address, so it must stay in place until the
  // routine has reported. Run keeps it as a local for that time and only then returns a copy.
  Runtime::Done Done() {
    return [this] {
      ++calls;
      ok = true;
    };
  }
  Runtime::SdpDone Sdp() {
    return [this](const std::string& sdp) {
      ++calls;
      ok = true;
      text = sdp;
    };
  }
  Runtime::Failed Failed() {
    return [this](const std::string& m) {
      ++calls;
      ok = false;
      text = m;
    };
  }
};

class VoiceRuntimeTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Installed before any InitializeAudio, so that the connection created there is a fake one
    // that Last and Created can find.
    FakePeerConnection::Install();
    runtime = engine::GameObject::Create("SquadVoiceRuntime")->AddComponent<Runtime>().get();
    runtime->StatusChanged.Add([this](std::string s) { statuses.push_back(s); });
    runtime->Connected.Add([this] { events.push_back("Connected"); });
    runtime->Disconnected.Add([this] { events.push_back("Disconnected"); });
  }
  /// Runs a routine of the runtime to its report (frames of 0.1 s, up to `seconds`).
  template <class Op>
  Report Run(Op op, double seconds = 15.0) {
    // The default limit of 15 s exceeds the runtime's two longest waits put together: 8 s for the
    // permission and 3 s for the first sample make 11 s. A routine that uses up both can still
    // report.
    Report report;
    runtime->StartCoroutine(op(report));
    RunUntil([&] { return report.calls > 0; }, seconds, 0.1f);
    // One more frame gives a wrongly repeated report the chance to arrive before the count is
    // checked. A routine that ran into the time limit fails the same check with a count of 0.
    Step();
    EXPECT_EQ(report.calls, 1);
    return report;
  }
  Report Initialize() {
    return Run([this](Report& r) { return runtime->InitializeAudio(r.Done(), r.Failed()); });
  }
  Runtime* runtime = nullptr;
  std::vector<std::string> statuses;
  std::vector<std::string> events;
};

TEST_F(VoiceRuntimeTest, SetsUpTheMicrophoneTheMutedTrackAndTheConnection) {
  engine::Microphone::InstallTestDevice("Headset", 440.0f);
  // Nothing has been initialized yet, so the sources must come from the component's creation and
  // be there before any routine runs.
  ASSERT_NE(runtime->microphoneSource, nullptr) << "made at creation";
  EXPECT_EQ(runtime->microphoneSource->gameObject()->name(), "VoiceMicrophoneSource");
  EXPECT_EQ(runtime->remoteAudioSource->gameObject()->name(), "VoiceRemoteAudioSource");
  EXPECT_EQ(runtime->remoteAudioSource->spatialBlend(), 0.0f);

  const Report report = Initialize();
  ASSERT_TRUE(report.ok) << report.text;
  EXPECT_EQ(engine::Permissions::requestCount(engine::Permissions::kMicrophone), 0) << "granted: nothing asked";
  EXPECT_TRUE(runtime->IsInitialized());
  EXPECT_TRUE(runtime->IsMuted());
  EXPECT_EQ(statuses.back(), "WebRTC audio ready");
  engine::AudioSource* mic = runtime->microphoneSource.get();
  EXPECT_TRUE(mic->isPlaying());
  EXPECT_TRUE(mic->loop());
  // The source has to play to feed the outgoing track, but at zero volume, so that players do not
  // hear themselves.
  EXPECT_EQ(mic->volume(), 0.0f);
  // This is the default sampleRate, used unchanged because it lies above the 16000 minimum.
  EXPECT_EQ(mic->clip()->frequency(), 48000);
  EXPECT_TRUE(engine::Microphone::IsRecording("Headset"));
  auto fake = FakePeerConnection::Last();
  ASSERT_EQ(fake->tracks().size(), 1u);
  EXPECT_FALSE(fake->tracks()[0]->enabled()) << "the track starts disabled";
  EXPECT_TRUE(fake->configuration().iceServers.empty());

  // A second call must report success without building anything: the number of created connections
  // stays at 1.
  const Report again = Initialize();
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(FakePeerConnection::Created().size(), 1u) << "set up once";
}

TEST_F(VoiceRuntimeTest, FailureLadder) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
    double atMostSeconds;
  };
  const Case cases[] = {
      {"permission refused", [] {
         engine::Microphone::InstallTestDevice();
         engine::Permissions::SetStatus(engine::Permissions::kMicrophone, engine::PermissionStatus::Denied);
       },
       "Microphone permission denied.", 8.3},
      {"permission asked and refused", [] {
         engine::Microphone::InstallTestDevice();
         engine::Permissions::SetStatus(engine::Permissions::kMicrophone, engine::PermissionStatus::Ask);
         engine::Permissions::SetRequestHandler([](const std::string&) { return engine::PermissionStatus::Denied; });
       },
       "Microphone permission denied.", 8.3},
      {"no recording device", [] {}, "Could not start microphone.", 0.2},
      {"a microphone that never captures", [] { engine::Microphone::InstallStalledTestDevice("Stuck"); },
       "Microphone did not begin capturing audio.", 3.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh application, so the fake is installed and the runtime created
    // again. The listeners of SetUp belong to the first runtime; statuses and events record
    // nothing from this one.
    RestartApplication();
    FakePeerConnection::Install();
    runtime = engine::GameObject::Create("SquadVoiceRuntime")->AddComponent<Runtime>().get();
    c.arrange();
    // The measured span includes the extra frame that Run steps after the report, which the slack
    // in the bounds has to cover.
    const double started = engine::Time::realtimeSinceStartup();
    const Report report = Initialize();
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.text, c.message);
    EXPECT_LE(engine::Time::realtimeSinceStartup() - started, c.atMostSeconds);
    EXPECT_FALSE(runtime->IsInitialized());
    // The connection comes last in set-up, so a failure at the permission or the microphone must
    // leave none behind.
    EXPECT_TRUE(FakePeerConnection::Created().empty()) << "no connection";
    for (const auto& device : engine::Microphone::devices())
      EXPECT_FALSE(engine::Microphone::IsRecording(device)) << "no recording left running";
    EXPECT_NE(runtime->microphoneSource, nullptr) << "the sources made stay";
  }
}

TEST_F(VoiceRuntimeTest, PermissionGrantedOnRequestGoesOn) {
  engine::Microphone::InstallTestDevice();
  // No request handler is set here, unlike in the refused case above, and the request ends in a
  // grant. The runtime must then continue with set-up in the same routine, having asked once.
  engine::Permissions::SetStatus(engine::Permissions::kMicrophone, engine::PermissionStatus::Ask);
  const Report report = Initialize();
  EXPECT_TRUE(report.ok) << report.text;
  EXPECT_EQ(engine::Permissions::requestCount(engine::Permissions::kMicrophone), 1);
}

TEST_F(VoiceRuntimeTest, RecordsAtTheRequestedRateButAtLeast16k) {
  // 8000 is raised to the minimum of 16000. 22050 lies above it and is kept as it is, which shows
  // that the rate is only bounded from below and not rounded to a standard one.
  for (const auto [requested, used] : {std::pair{8000, 16000}, std::pair{48000, 48000}, std::pair{22050, 22050}}) {
    RestartApplication();
    FakePeerConnection::Install();
    engine::Microphone::InstallTestDevice();
    runtime = engine::GameObject::Create("SquadVoiceRuntime")->AddComponent<Runtime>().get();
    // Set before Initialize, since the rate takes effect when recording starts and a repeated
    // set-up changes nothing.
    runtime->sampleRate = requested;
    ASSERT_TRUE(Initialize().ok);
    EXPECT_EQ(runtime->microphoneSource->clip()->frequency(), used) << requested;
  }
}

TEST_F(VoiceRuntimeTest, OffersAndAnswersCarryTheLibrarysOutcome) {
  // Without a connection the routine still has to report, through the failure callback, so that a
  // waiting caller can go on.
  const Report early = Run([this](Report& r) { return runtime->CreateLocalOffer(r.Sdp(), r.Failed()); });
  EXPECT_EQ(early.text, "Voice runtime is not initialized.");
  engine::Microphone::InstallTestDevice();
  ASSERT_TRUE(Initialize().ok);
  auto fake = FakePeerConnection::Last();

  const Report offer = Run([this](Report& r) { return runtime->CreateLocalOffer(r.Sdp(), r.Failed()); });
  // The reported text is the local description read after it was set, which has the candidates,
  // and not the bare text that creating the offer returned.
  EXPECT_EQ(offer.text, "v=0 fake-offer candidates") << "the offer as set, with its candidates";
  // Spaces alone count as blank, so this is refused with the runtime's own message.
  const Report blank = Run([this](Report& r) {
    return runtime->ApplyRemoteDescription("  ", engine::RtcSdpType::Answer, r.Done(), r.Failed());
  });
  EXPECT_EQ(blank.text, "Invalid remote SDP.");
  // Makes just the next such call fail. The library's message must reach the caller unchanged.
  fake->FailNext(FakePeerConnection::Op::SetRemoteDescription, "m-line mismatch");
  const Report refused = Run([this](Report& r) { return runtime->ApplyRemoteAnswer("answer", r.Done(), r.Failed()); });
  EXPECT_EQ(refused.text, "m-line mismatch");

  // This refusal ends in the runtime's own RemoteOfferFailed text, where the one above passed on
  // the library's message.
  fake->FailNext(FakePeerConnection::Op::SetRemoteDescription, "");
  const Report silent = Run([this](Report& r) {
    return runtime->ApplyRemoteOfferAndCreateAnswer("offer-2", r.Sdp(), r.Failed());
  });
  EXPECT_EQ(silent.text, "Remote offer failed.");
  // Here the remote offer is accepted and the step after it fails, so the error must come from
  // creating the answer.
  fake->FailNext(FakePeerConnection::Op::CreateAnswer, "no codec in common");
  const Report noAnswer = Run([this](Report& r) {
    return runtime->ApplyRemoteOfferAndCreateAnswer("offer-3", r.Sdp(), r.Failed());
  });
  EXPECT_EQ(noAnswer.text, "no codec in common");
  // The same connection still answers after two failed attempts; a failure does not end the
  // session.
  const Report answered = Run([this](Report& r) {
    return runtime->ApplyRemoteOfferAndCreateAnswer("offer-4", r.Sdp(), r.Failed());
  });
  EXPECT_TRUE(answered.ok);
  EXPECT_EQ(answered.text, "v=0 fake-answer candidates");
  // The connection was given the answer without candidates, while the caller received the text
  // with them.
  EXPECT_EQ(fake->calls().back(), "SetLocalDescription answer v=0 fake-answer");

  runtime->Shutdown();
  const Report after = Run([this](Report& r) { return runtime->CreateLocalOffer(r.Sdp(), r.Failed()); });
  EXPECT_EQ(after.text, "Voice runtime is not initialized.");
}

TEST_F(VoiceRuntimeTest, ConnectionStatesTracksMuteAndShutdown) {
  engine::Microphone::InstallTestDevice();
  ASSERT_TRUE(Initialize().ok);
  auto fake = FakePeerConnection::Last();
  // Drops the texts of set-up. The events are not cleared, so the exact list below also shows that
  // set-up raised neither Connected nor Disconnected.
  statuses.clear();
  // Four states give four status texts but three events: Connecting raises none, Connected raises
  // Connected, and Disconnected and Failed each raise Disconnected.
  fake->RaiseState(engine::RtcPeerConnectionState::Connecting);
  fake->RaiseState(engine::RtcPeerConnectionState::Connected);
  fake->RaiseState(engine::RtcPeerConnectionState::Disconnected);
  fake->RaiseState(engine::RtcPeerConnectionState::Failed);
  fake->RaiseTrack(engine::RtcTrackKind::Video);
  auto audio = std::dynamic_pointer_cast<engine::AudioStreamTrack>(fake->RaiseTrack(engine::RtcTrackKind::Audio));
  auto second = std::dynamic_pointer_cast<engine::AudioStreamTrack>(fake->RaiseTrack(engine::RtcTrackKind::Audio));
  // The connection's callbacks reach the runtime through its WebRTC update, so some frames must
  // pass before the results are checked.
  RunFor(0.1);
  EXPECT_EQ(statuses, (std::vector<std::string>{"WebRTC: Connecting", "WebRTC: Connected", "WebRTC: Disconnected",
                                                "WebRTC: Failed"}));
  EXPECT_EQ(events, (std::vector<std::string>{"Connected", "Disconnected", "Disconnected"}));
  engine::AudioSource* remote = runtime->remoteAudioSource.get();
  EXPECT_EQ(remote->inputs(), (std::vector<std::shared_ptr<engine::AudioStream>>{audio->stream(), second->stream()}))
      << "every audio track plays on the one remote source; the video track is ignored";
  EXPECT_TRUE(remote->isPlaying());
  EXPECT_TRUE(remote->loop());

  // Kept in a local so that the track can still be examined after Shutdown has released it.
  const auto track = fake->tracks()[0];
  runtime->SetMuted(false);
  EXPECT_TRUE(track->enabled());
  EXPECT_FALSE(runtime->IsMuted());
  runtime->SetMuted(true);
  EXPECT_FALSE(track->enabled());
  EXPECT_EQ(statuses.back(), "Microphone muted");
  // The last two texts are checked from the end: unmuting wrote "Microphone live" first, then
  // muting wrote "Microphone muted".
  EXPECT_EQ(statuses[statuses.size() - 2], "Microphone live");

  statuses.clear();
  events.clear();
  runtime->Shutdown();
  // The second call has nothing left to release but must still raise its status and event. Two
  // entries in each list also mean that closing the connection adds no Disconnected of its own.
  runtime->Shutdown();
  EXPECT_EQ(statuses, (std::vector<std::string>{"Voice stopped", "Voice stopped"}));
  EXPECT_EQ(events, (std::vector<std::string>{"Disconnected", "Disconnected"}));
  EXPECT_TRUE(fake->closed());
  EXPECT_FALSE(engine::Microphone::IsRecording(""));
  EXPECT_FALSE(remote->isPlaying());
  EXPECT_TRUE(track->stopped());
  EXPECT_FALSE(runtime->IsInitialized());
}

}  // namespace
}  // namespace Zor::Voice
