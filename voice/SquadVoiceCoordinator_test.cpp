/*
 * Drives the voice coordinator frame by frame against a scripted voice service and a fake WebRTC
 * peer connection, and checks the join, sync, renegotiate and leave requests it sends. SetUp
 * scripts a good reply for those four paths, and a test then replaces the reply or the peer
 * behaviour it is about. Results are read from SquadVoiceState and from the recorded requests. A
 * member is signed in, given a squad and put in the match scene before the coordinator is made,
 * because a closed gate leaves it idle.
 */
#include "voice/SquadVoiceCoordinator.h"

#include <gtest/gtest.h>

#include "engine/os/Permissions.h"
#include "engine/ui/Button.h"
#include "voice/CloudflareSfuVoiceRuntime.h"
#include "voice/SquadVoiceHudInstaller.h"
#include "voice/SquadVoiceHudRuntime.h"
#include "voice/SquadVoiceRuntimeInstaller.h"
#include "voice/SquadVoiceState.h"
#include "engine/webrtc/WebRtc.h"
#include "voice/testing/VoiceFixture.h"

namespace Zor::Voice {
namespace {

using engine::testing::FakePeerConnection;

class CoordinatorTest : public Testing::VoiceFixture {
 protected:
  void SetUp() override {
    VoiceFixture::SetUp();
    SetEndpointSetting(voice->baseUrl());
    VoiceReply("/join", 200, R"({"ok":true,"sessionId":"sess-1","sdp":"answer-1","sdpType":"answer"})");
    // The default sync reports no change, so no renegotiation starts unless a test scripts another
    // reply.
    VoiceReply("/sync", 200, R"({"ok":true,"changed":false})");
    VoiceReply("/renegotiate", 200, R"({"ok":true})");
    VoiceReply("/leave", 200, R"({"ok":true})");
  }
  /// A signed-in squad member in the match scene.
  void Member() {
    SignIn();
    SetSquad("squad-1");
    Load("Match");
  }
  /// The coordinator made from code on "SquadVoiceRuntime", as the installer does.
  SquadVoiceCoordinator* Coordinator(float interval = 2.0f) {
    auto* coordinator = engine::GameObject::Create("SquadVoiceRuntime")->AddComponent<SquadVoiceCoordinator>().get();
    // Set before a frame is pumped, so the first sync already runs with the test's interval.
    coordinator->syncInterval = interval;
    return coordinator;
  }
  static SquadVoiceState* State() { return SquadVoiceState::Instance().get(); }
  bool Connected(double seconds = 10.0) {
    // The state can still be null here, as it does not exist until a coordinator has got past its
    // gate.
    return RunUntil([] { return State() && State()->Connected(); }, seconds, 0.1f);
  }
  /// Runs until the state is no longer "Preparing squad voice..." after the join flow started.
  void JoinEnds() {
    RunUntil([] { return State() && State()->RuntimeStatus() != "Preparing squad voice..." &&
                         !State()->RuntimeStatus().empty() && !FakePeerConnection::Created().empty(); },
             10.0, 0.1f);
    Settle();
  }
};

TEST_F(CoordinatorTest, TheGateLeavesVoiceIdleWithNoStateAndNoPermissionRequest) {
  struct Case {
    const char* name;
    bool signedIn;
    const char* squad;  // null: no squad lobby state
    const char* scene;
  };
  // A squad of two spaces counts as no squad. A null squad skips SetSquad, so no lobby state is
  // made for that case.
  const Case cases[] = {
      {"signed out", false, "squad-1", "Match"},
      {"no squad lobby state", true, nullptr, "Match"},
      {"no squad", true, "  ", "Match"},
      {"another scene", true, "squad-1", "Lobby"},
      {"the match scene in other letters", false, "squad-1", "MATCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh application, then sets up its own fake peer, scene and
    // permission, so nothing carries over from the case before.
    RestartApplication();
    engine::testing::FakePeerConnection::Install();
    engine::SceneManager::RegisterScene(c.scene, [] {});
    // With the permission still to be asked for, a coordinator that went ahead would show up in
    // the request count below.
    engine::Permissions::SetStatus(engine::Permissions::kMicrophone, engine::PermissionStatus::Ask);
    if (c.signedIn) SignIn();
    if (c.squad) SetSquad(c.squad);
    Load(c.scene);
    SquadVoiceRuntimeInstaller::Install();
    SquadVoiceHudInstaller::Install();
    EXPECT_EQ(engine::GameObject::Find("SquadVoiceRuntime"), nullptr) << "the installer makes no coordinator";
    EXPECT_EQ(engine::GameObject::Find("SquadVoiceHudRuntime"), nullptr) << "nor a HUD";
    Coordinator();  // one from the scene stays idle
    RunFor(1.0, 0.1f);
    EXPECT_EQ(State(), nullptr);
    EXPECT_EQ(engine::Permissions::requestCount(engine::Permissions::kMicrophone), 0);
    EXPECT_TRUE(FakePeerConnection::Created().empty());
    EXPECT_EQ(voice->requestCount(), 0u);
    // The game API sees no request either, so the gate comes before the lookup of the voice
    // endpoint.
    EXPECT_TRUE(gameApi->Requests().empty());
  }
}

TEST_F(CoordinatorTest, InstallersActForASignedInSquadMemberInTheMatchSceneOnce) {
  Member();
  SquadVoiceRuntimeInstaller::Install();
  // The second call finds the first coordinator and returns, which the count of one below
  // confirms. The HUD installer is held to the same rule.
  SquadVoiceRuntimeInstaller::Install();
  SquadVoiceHudInstaller::Install();
  SquadVoiceHudInstaller::Install();
  EXPECT_EQ(engine::GameObject::FindAll("SquadVoiceRuntime", true).size(), 1u);
  EXPECT_EQ(engine::GameObject::FindAll("SquadVoiceHudRuntime", true).size(), 1u);
  // The coordinator has to go away with the match scene, since that is what ends the voice
  // session.
  EXPECT_FALSE(engine::GameObject::Find("SquadVoiceRuntime")->isPersistent());
  ASSERT_TRUE(Connected());
}

TEST_F(CoordinatorTest, AnEndpointThatIsNotHttpsLeavesVoiceIdleWithTheRuntimesLastLine) {
  // The port is the running voice service's own, so a request sent despite the scheme would be
  // counted there.
  SetEndpointSetting("http://127.0.0.1:" + std::to_string(voice->port()));
  engine::Permissions::SetStatus(engine::Permissions::kMicrophone, engine::PermissionStatus::Ask);
  Member();
  Coordinator();
  engine::GameObject::Create("SquadVoiceHudRuntime")->AddComponent<SquadVoiceHudRuntime>();
  RunSettled(1.0, 0.1f);
  ASSERT_NE(State(), nullptr);
  EXPECT_FALSE(State()->Connected());
  EXPECT_EQ(State()->RuntimeStatus(), "Microphone muted");
  EXPECT_EQ(engine::Permissions::requestCount(engine::Permissions::kMicrophone), 0);
  EXPECT_TRUE(FakePeerConnection::Created().empty());
  EXPECT_EQ(voice->requestCount(), 0u);
  auto* button = engine::GameObject::Find("PushToTalk")->GetComponent<engine::Button>();
  // The HUD enables the button only for a connected state, so it stays disabled although the
  // status reads like an ordinary muted microphone.
  EXPECT_FALSE(button->interactable());
}

TEST_F(CoordinatorTest, AMissingSettingMarksTheEndpointMissing) {
  SetEndpointSetting("");
  Member();
  Coordinator();
  RunSettled(1.0, 0.1f);
  ASSERT_NE(State(), nullptr);
  // A missing setting gets its own text, unlike the plain http endpoint above, which ends on
  // "Microphone muted".
  EXPECT_EQ(State()->RuntimeStatus(), "Voice service endpoint is not configured.");
  EXPECT_FALSE(State()->Connected());
}

TEST_F(CoordinatorTest, JoinsWithTheOfferAndAppliesTheAnswer) {
  Member();
  Coordinator();
  ASSERT_TRUE(Connected());
  EXPECT_EQ(State()->RuntimeStatus(), "Voice connected");
  EXPECT_TRUE(State()->MicrophoneMuted());
  const auto joins = VoiceRequests("/join");
  ASSERT_EQ(joins.size(), 1u);
  // The body is compared as text, so the order of the fields is fixed as well as their values.
  EXPECT_EQ(joins[0].body, R"({"squadId":"squad-1","sdp":"v=0 fake-offer candidates"})");
  EXPECT_EQ(joins[0].Header("Authorization"), "Bearer tok-1");
  auto fake = FakePeerConnection::Last();
  const auto& calls = fake->calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetRemoteDescription answer answer-1"), calls.end());
  // Being connected does not open the microphone: the sent track stays disabled until the member
  // talks.
  EXPECT_FALSE(fake->tracks()[0]->enabled());
}

TEST_F(CoordinatorTest, JoinFailuresLeaveTheirTextAndNoSync) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string status;
  };
  const Case cases[] = {
      {"refused by the service",
       [this] { VoiceReply("/join", 403, R"({"ok":false,"error":"Not a member of this squad."})"); },
       R"({"ok":false,"error":"Not a member of this squad."})"},
      {"a reply without a session", [this] { VoiceReply("/join", 200, R"({"ok":true,"sdp":"a"})"); },
       "Voice join failed."},
      {"an offer without a message",
       [] {
         engine::testing::FakePeerConnection::Install();
         // The coordinator creates its peer connection during the join, so the failure is armed
         // inside the factory, before the coordinator gets hold of the connection.
         engine::WebRtc::SetFactory([](const engine::RtcConfiguration& c) -> std::shared_ptr<engine::RtcPeerConnection> {
           auto fake = std::make_shared<FakePeerConnection>(c);
           fake->FailNext(FakePeerConnection::Op::CreateOffer, "");
           return fake;
         });
       },
       "Could not create voice offer."},
      {"an answer refused without a message",
       [] {
         engine::WebRtc::SetFactory([](const engine::RtcConfiguration& c) -> std::shared_ptr<engine::RtcPeerConnection> {
           auto fake = std::make_shared<FakePeerConnection>(c);
           fake->FailNext(FakePeerConnection::Op::SetRemoteDescription, "");
           return fake;
         });
       },
       "Voice answer failed."},
      {"a microphone that never captures",
       [] {
         engine::Microphone::RemoveAllDevices();
         engine::Microphone::InstallStalledTestDevice();
       },
       "Microphone did not begin capturing audio."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous set-up, including the peer factory and microphone devices a case
    // replaced. The calls stay balanced with those of the test framework: five cases give six
    // SetUp and six TearDown calls in all.
    TearDown();
    SetUp();
    // Runs after SetUp so that the case's reply or factory replaces the default one.
    c.arrange();
    Member();
    // At half a second per sync, the five seconds run below leave room for about ten syncs, so an
    // empty list shows that syncing never began.
    Coordinator(0.5f);
    RunSettled(5.0, 0.1f);
    ASSERT_NE(State(), nullptr);
    EXPECT_FALSE(State()->Connected());
    // A refusal shows the service's reply body whole, not just its error field. Failures that
    // bring no message fall back to a fixed text for the step that failed.
    EXPECT_EQ(State()->RuntimeStatus(), c.status);
    EXPECT_TRUE(VoiceRequests("/sync").empty()) << "nothing retries, nothing syncs";
    // At most one rather than exactly one, because a failed offer ends the flow before there is an
    // SDP to send.
    EXPECT_LE(VoiceRequests("/join").size(), 1u);
  }
}

// An interval of 0.2 s is raised to a floor of half a second. The first sync does not wait for the
// interval; it goes out on the first frame after the join.
TEST_F(CoordinatorTest, SyncsEveryHalfSecondWhenSetTo0_2StartingAtTheFirstFrameAfterTheJoin) {
  Member();
  Coordinator(0.2f);
  // Frames of 0.125 s are exact in binary floating point, so four of them add up to exactly 0.5 s
  // and the counts below do not depend on rounding.
  ASSERT_TRUE(RunUntil([] { return State() && State()->Connected(); }, 10.0, 0.125f));
  EXPECT_TRUE(VoiceRequests("/sync").empty()) << "the join's own frame";
  // No time passes in this frame, which shows that the first sync is due at once.
  Step(0.0f);  // the first per-frame check after the join
  Settle();
  EXPECT_EQ(VoiceRequests("/sync").size(), 1u);
  std::vector<std::size_t> counts;
  for (int frame = 0; frame < 12; ++frame) {
    Step(0.125f);
    Settle();
    counts.push_back(VoiceRequests("/sync").size());
  }
  // The first sync has already been counted. Frames 4, 8 and 12 each complete another 4 x 0.125 =
  // 0.5 s, so the count rises to 2, 3 and 4 there and stays level in between.
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4}));
  EXPECT_EQ(VoiceRequests("/sync")[0].body, R"({"squadId":"squad-1","sessionId":"sess-1"})");
}

TEST_F(CoordinatorTest, RenegotiatesAChangedOfferButNotAnEmptyOne) {
  VoiceReply("/sync", 200, R"({"ok":true,"changed":true,"sdp":""})");
  Member();
  Coordinator(0.5f);
  ASSERT_TRUE(Connected());
  // At half a second per sync, 1.2 s is enough for at least two syncs, so the empty SDP is met
  // more than once.
  RunSettled(1.2, 0.1f);
  EXPECT_GE(VoiceRequests("/sync").size(), 2u);
  EXPECT_TRUE(VoiceRequests("/renegotiate").empty()) << "changed with an empty SDP";

  VoiceReply("/sync", 200, R"({"ok":true,"changed":true,"sdp":"offer-2","sdpType":"offer"})");
  ASSERT_TRUE(RunUntil([this] { return !VoiceRequests("/renegotiate").empty(); }, 5.0, 0.1f));
  Settle();
  EXPECT_EQ(VoiceRequests("/renegotiate")[0].body,
            R"({"squadId":"squad-1","sessionId":"sess-1","sdp":"v=0 fake-answer candidates"})");
  const auto& calls = FakePeerConnection::Last()->calls();
  // The service's new offer must reach the peer as the remote description before an answer to it
  // can be made.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetRemoteDescription offer offer-2"), calls.end());
  EXPECT_TRUE(State()->Connected());
}

// A failure in the local peer while answering takes voice out of use but does not end the session,
// so syncs go on and a later report from the peer can restore it.
TEST_F(CoordinatorTest, AFailedRenegotiationMarksNotConnectedWhileSyncingGoesOn) {
  Member();
  Coordinator(0.5f);
  ASSERT_TRUE(Connected());
  auto fake = FakePeerConnection::Last();
  fake->FailNext(FakePeerConnection::Op::CreateAnswer, "No codec in common.");
  // This reply names no sdpType, yet it is still handled as an offer and gets as far as the
  // failing answer.
  VoiceReply("/sync", 200, R"({"ok":true,"changed":true,"sdp":"offer-2"})");
  ASSERT_TRUE(RunUntil([] { return !State()->Connected(); }, 5.0, 0.1f));
  EXPECT_EQ(State()->RuntimeStatus(), "No codec in common.");
  // Back to "unchanged", so no second renegotiation runs and alters the state while the checks
  // below are made.
  VoiceReply("/sync", 200, R"({"ok":true,"changed":false})");
  const std::size_t before = VoiceRequests("/sync").size();
  RunSettled(1.5, 0.1f);
  EXPECT_GT(VoiceRequests("/sync").size(), before) << "still joined: syncing goes on";
  EXPECT_FALSE(State()->Connected());
  fake->RaiseState(engine::RtcPeerConnectionState::Connected);
  RunFor(0.1);
  EXPECT_TRUE(State()->Connected()) << "a connection report makes voice usable again";
}

// Failed requests to the service are treated more mildly than a failure in the peer: the status
// says that it retries, and the state stays connected.
TEST_F(CoordinatorTest, FailedRequestsWhileJoinedSayRetryingAndKeepTheConnection) {
  Member();
  Coordinator(0.5f);
  ASSERT_TRUE(Connected());
  VoiceReply("/sync", 500, "");
  ASSERT_TRUE(RunUntil([] { return State()->RuntimeStatus() == "Voice sync retrying"; }, 5.0, 0.1f));
  EXPECT_TRUE(State()->Connected());
  VoiceReply("/sync", 200, R"({"ok":true,"changed":true,"sdp":"offer-2"})");
  VoiceReply("/renegotiate", 409, R"({"ok":false,"error":"No offer awaits an answer."})");
  ASSERT_TRUE(RunUntil([] { return State()->RuntimeStatus() == "Voice renegotiation retrying"; }, 5.0, 0.1f));
  EXPECT_TRUE(State()->Connected());
}

TEST_F(CoordinatorTest, ALostConnectionDisconnects) {
  Member();
  Coordinator();
  ASSERT_TRUE(Connected());
  // A connected state starts out muted, so talking first makes the muted check below prove that
  // the loss closed the microphone.
  State()->BeginTalking();
  FakePeerConnection::Last()->RaiseState(engine::RtcPeerConnectionState::Failed);
  RunFor(0.1);
  EXPECT_FALSE(State()->Connected());
  EXPECT_TRUE(State()->MicrophoneMuted());
  EXPECT_EQ(State()->RuntimeStatus(), "Voice disconnected");
}

TEST_F(CoordinatorTest, UnloadingTheMatchSendsOneLeaveWithTheJoinsIds) {
  Member();
  Coordinator();
  ASSERT_TRUE(Connected());
  // Held here because the coordinator goes with its scene, and the peer is still checked for being
  // closed after that.
  auto fake = FakePeerConnection::Last();
  Load("Lobby");
  ASSERT_TRUE(RunUntil([this] { return !VoiceRequests("/leave").empty(); }));
  // Leaves time for a second leave to arrive, so that the count of one means something.
  RunSettled(0.5, 0.1f);
  const auto leaves = VoiceRequests("/leave");
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].body, R"({"squadId":"squad-1","sessionId":"sess-1"})");
  EXPECT_EQ(leaves[0].Header("Authorization"), "Bearer tok-1");
  ASSERT_NE(State(), nullptr) << "the state survives the scene";
  EXPECT_FALSE(State()->Connected());
  EXPECT_TRUE(State()->MicrophoneMuted());
  EXPECT_TRUE(fake->closed());
  EXPECT_FALSE(engine::Microphone::IsRecording(""));
}

}  // namespace
}  // namespace Zor::Voice
