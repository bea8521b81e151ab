/*
 * Checks the voice service from two sides. The first half hands requests straight to `Handle` with
 * offers from raw clients and moves a hand-set clock, so status codes, error texts, log lines, the
 * rate limit and the idle time-out come out the same on each run. The second half runs
 * engine-level clients that send tones of different pitch through real WebRTC sessions; the level
 * of a pitch in a client's received tracks tells whose voice reached it. That half runs in real
 * time, so its checks wait for enough sound before they judge a level.
 */
#include "voice/service/VoiceService.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioMixer.h"
#include "engine/testing/EngineTest.h"
#include "engine/webrtc/gst/GstAudioSender.h"
#include "engine/webrtc/gst/GstPeer.h"
#include "voice/service/VoiceSession.h"
#include "voice/service/testing/FakeVoiceDirectory.h"
#include "voice/service/testing/RawVoiceClient.h"
#include "voice/service/testing/VoiceTestClient.h"

namespace Zor::Voice::Service {
namespace {

using Json = nlohmann::json;
using Testing::FakeVoiceDirectory;
using Testing::VoiceTestClient;
namespace gst = engine::gst;

using RawClient = Testing::RawVoiceClient;

// Fixture for the request rules. `Start` is not called, so no sweep thread runs and sessions go
// idle just when a test moves `now` and calls `Sweep` itself.
class VoiceServiceTest : public ::testing::Test {
 protected:
  // Four callers: two share squad-1, one is in squad-2, and one is signed in with an empty squad,
  // which is how the 403 for a caller without a squad is reached.
  void SetUp() override {
    directory.Add("tok-a", "user-a", "squad-1");
    directory.Add("tok-b", "user-b", "squad-1");
    directory.Add("tok-x", "user-x", "squad-2");
    directory.Add("tok-loner", "user-l", "");
    // Apart from the clock the defaults stay in force, and the tests count on them: 20 requests a
    // second, 64 KiB bodies and 30 s without a sync.
    VoiceServiceSettings settings;
    // Reads the fixture's `now` at each call, so adding to `now` moves the service's time at once,
    // without sleeping.
    settings.nowMs = [this] { return now; };
    service = std::make_unique<VoiceService>(directory, settings, [this](const std::string& line) {
      const std::lock_guard lock(logMutex);
      logs.push_back(line);
    });
  }
  // Goes past any HTTP listener: `token` is the bare text that `BearerOf` would have cut from the
  // header.
  VoiceReply Post(const std::string& path, const std::string& token, const Json& body) {
    return service->Handle(VoiceRequest{"POST", path, token, body.dump()});
  }
  /// Joins with a fresh client; returns the reply's JSON (the client is kept).
  Json Join(const std::string& token, const std::string& squad) {
    clients.push_back(RawClient::Make());
    const VoiceReply reply = Post("/join", token, {{"squadId", squad}, {"sdp", clients.back().offer}});
    // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and this helper has
    // to return one; the reply body in the message shows the reason for a refusal.
    EXPECT_EQ(reply.status, 200) << reply.body;
    return Json::parse(reply.body);
  }
  // Returns a copy made under the lock, so a test can walk the lines while the sink goes on
  // appending.
  std::vector<std::string> Logs() {
    const std::lock_guard lock(logMutex);
    return logs;
  }

  FakeVoiceDirectory directory;
  std::int64_t now = 1'000'000;
  std::unique_ptr<VoiceService> service;
  std::vector<RawClient> clients;
  std::mutex logMutex;
  std::vector<std::string> logs;
};

// Follows one member through a join, a sync while alone and a second join.
TEST_F(VoiceServiceTest, JoinAnswersWithABoundSessionAndTheAnswer) {
  clients.push_back(RawClient::Make());
  const VoiceReply reply = Post("/join", "tok-a", {{"squadId", "squad-1"}, {"sdp", clients[0].offer}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const Json body = Json::parse(reply.body);
  EXPECT_TRUE(body["ok"].get<bool>());
  EXPECT_EQ(body["error"], "");
  const std::string id = body["sessionId"];
  // 32 hex digits of 4 bits each make the 128 bits of a session id.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::string answer = body["sdp"];
  // The direction is written from the service's side: `VoiceSession::Answer` sets its transceivers
  // to receive before it creates the answer, so the member may send on them and gets nothing back
  // there.
  EXPECT_NE(answer.find("a=recvonly"), std::string::npos) << "the member's own transceiver only brings its voice";
  EXPECT_NE(answer.find("a=candidate:"), std::string::npos) << "the answer carries its candidates";
  EXPECT_NE(answer.find(" 127.0.0.1 "), std::string::npos);
  EXPECT_EQ(service->SessionsOf("squad-1"), std::vector<std::string>{id});

  // Alone in the squad: nothing to offer yet.
  const Json sync = Json::parse(Post("/sync", "tok-a", {{"squadId", "squad-1"}, {"sessionId", id}}).body);
  // An offer is made when a transceiver for another member is added or retired; with nobody else
  // in the squad neither has happened.
  EXPECT_FALSE(sync["changed"].get<bool>());

  // A new join replaces the member's old session.
  clients.push_back(RawClient::Make());
  const Json again = Json::parse(Post("/join", "tok-a", {{"squadId", "squad-1"}, {"sdp", clients[1].offer}}).body);
  EXPECT_NE(again["sessionId"], id);
  // One session rather than two shows that the old one went as the new one came. Its id then gives
  // 404, unknown, and not 403, which would mean that it still lived.
  EXPECT_EQ(service->SessionCount(), 1u);
  EXPECT_EQ(Post("/sync", "tok-a", {{"squadId", "squad-1"}, {"sessionId", id}}).status, 404);
}

// Runs a table of refused requests against one live session of user-a. That session gives the
// cases about someone else's session and about a missing offer something real to hit, and it must
// still be there at the end.
TEST_F(VoiceServiceTest, RefusesBadRequestsWithAnErrorAndOneCleanLogLine) {
  clients.push_back(RawClient::Make());
  const std::string offer = clients[0].offer;
  const Json joined = Json::parse(Post("/join", "tok-a", {{"squadId", "squad-1"}, {"sdp", offer}}).body);
  const std::string session = joined["sessionId"];
  std::string noOpus = offer;
  // The replacement has the same length and no longer matches, so the loop ends once the last
  // "OPUS" is gone. The search is case-sensitive and relies on the client's offer writing the
  // codec in capitals; otherwise `noOpus` would equal `offer` and its case would not get the 400.
  for (auto at = noOpus.find("OPUS"); at != std::string::npos; at = noOpus.find("OPUS")) noOpus.replace(at, 4, "PCMA");
  struct Case {
    const char* name;
    VoiceRequest request;
    int status;
    const char* error;
  };
  auto body = [](const Json& j) { return j.dump(); };
  // The bodies also pin down the order of the checks. The oversized one is 65,537 spaces, one byte
  // over the limit and not JSON either, so its 413 shows that size is tested before parsing. The
  // last case sends an offer where an answer belongs and still gets 409, because the state of the
  // session is judged before the SDP is.
  const Case cases[] = {
      {"unknown path", {"POST", "/admin", "tok-a", "{}"}, 404, "Unknown path."},
      {"another method", {"GET", "/sync", "tok-a", ""}, 405, "Only POST is served here."},
      {"a body over 64 KiB",
       {"POST", "/join", "tok-a", std::string(64 * 1024 + 1, ' ')},
       413,
       "Request body too large."},
      {"no token", {"POST", "/join", "", body({{"squadId", "squad-1"}, {"sdp", offer}})}, 401, "Sign-in required."},
      {"an unknown token",
       {"POST", "/join", "forged", body({{"squadId", "squad-1"}, {"sdp", offer}})},
       401,
       "Sign-in required."},
      {"malformed JSON", {"POST", "/join", "tok-a", "{\"squadId\":"}, 400, "Malformed JSON."},
      {"JSON that is not an object", {"POST", "/join", "tok-a", "[1]"}, 400, "Malformed JSON."},
      {"no squad", {"POST", "/join", "tok-a", body({{"sdp", offer}})}, 400, "squadId is required."},
      {"a squad id that is not text",
       {"POST", "/join", "tok-a", body({{"squadId", 7}, {"sdp", offer}})},
       400,
       "squadId is required."},
      {"another squad",
       {"POST", "/join", "tok-x", body({{"squadId", "squad-1"}, {"sdp", offer}})},
       403,
       "Not a member of this squad."},
      {"no squad at all",
       {"POST", "/join", "tok-loner", body({{"squadId", "squad-1"}, {"sdp", offer}})},
       403,
       "Not a member of this squad."},
      {"no sdp", {"POST", "/join", "tok-a", body({{"squadId", "squad-1"}})}, 400, "sdp is required."},
      {"an SDP without Opus",
       {"POST", "/join", "tok-a", body({{"squadId", "squad-1"}, {"sdp", noOpus}})},
       400,
       "The offer carries no Opus audio."},
      {"no session id", {"POST", "/sync", "tok-a", body({{"squadId", "squad-1"}})}, 400, "sessionId is required."},
      {"an unknown session",
       {"POST", "/sync", "tok-a", body({{"squadId", "squad-1"}, {"sessionId", "00000000000000000000000000000000"}})},
       404,
       "Unknown voice session."},
      {"another member's session",
       {"POST", "/sync", "tok-b", body({{"squadId", "squad-1"}, {"sessionId", session}})},
       403,
       "This voice session belongs to another member."},
      {"an answer with no offer out",
       {"POST", "/renegotiate", "tok-a", body({{"squadId", "squad-1"}, {"sessionId", session}, {"sdp", offer}})},
       409,
       "No offer awaits an answer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each case, so the join's lines and those of earlier cases don't matter.
    const std::size_t before = Logs().size();
    const VoiceReply reply = service->Handle(c.request);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    const Json parsed = Json::parse(reply.body);
    EXPECT_FALSE(parsed["ok"].get<bool>());
    EXPECT_EQ(parsed["error"], c.error);
    const auto lines = Logs();
    // ASSERT, because `lines.back()` below has to be the line this request wrote.
    ASSERT_EQ(lines.size(), before + 1) << "one log line";
    // "v=0" opens an SDP and "a=candidate" marks its network lines, so finding either would mean
    // that SDP text reached the log. The session id must stay out as well.
    for (const std::string& secret : {std::string("tok-a"), std::string("tok-b"), std::string("forged"),
                                      std::string("a=candidate"), std::string("v=0"), session}) {
      EXPECT_EQ(lines.back().find(secret), std::string::npos) << lines.back();
    }
  }
  // Still the session joined at the top: no refused join left a second one behind or replaced the
  // first.
  EXPECT_EQ(service->SessionCount(), 1u) << "nothing was half-made";
}

// The clock stands still, so all the syncs fall into the same second: numbers 1 to 20 pass and
// number 21 gets 429. The join before them takes nothing from the twenty.
TEST_F(VoiceServiceTest, AtMostTwentyRequestsASecondPerSession) {
  const Json joined = Join("tok-a", "squad-1");
  const Json sync{{"squadId", "squad-1"}, {"sessionId", joined["sessionId"]}};
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Post("/sync", "tok-a", sync).status, 200) << i;
  const VoiceReply refused = Post("/sync", "tok-a", sync);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(Json::parse(refused.body)["error"], "Too many requests.");
  // 1,000 ms on, the earlier requests no longer count against the session.
  now += 1000;
  EXPECT_EQ(Post("/sync", "tok-a", sync).status, 200) << "a second later it may go on";
}

// Both join at 1,000,000 ms. At 1,029,000 a syncs and b has been quiet for 29,000 ms, so the sweep
// closes nothing; at 1,030,000 b reaches exactly 30,000 ms and closes, while a stands at 1,000.
// The limit itself therefore counts as too long, and a join counts as a first sign of life, since
// b has not synced at all.
TEST_F(VoiceServiceTest, ASessionWithoutASyncFor30SecondsClosesAndTheOthersRenegotiate) {
  const Json a = Join("tok-a", "squad-1");
  const Json b = Join("tok-b", "squad-1");
  const Json syncA{{"squadId", "squad-1"}, {"sessionId", a["sessionId"]}};
  now += 29'000;
  ASSERT_EQ(Post("/sync", "tok-a", syncA).status, 200);
  EXPECT_EQ(service->Sweep(), 0u);
  now += 1'000;  // b: 30 s without a sync
  EXPECT_EQ(service->Sweep(), 1u);
  EXPECT_EQ(service->SessionsOf("squad-1"), std::vector<std::string>{a["sessionId"].get<std::string>()});
  EXPECT_EQ(Post("/sync", "tok-b", {{"squadId", "squad-1"}, {"sessionId", b["sessionId"]}}).status, 404);
  const auto lines = Logs();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("without a sync for 30 s") != std::string::npos; }),
            lines.end());
}

// Membership is looked up again on requests after the join. The sync that finds user-a in another
// squad is refused and also ends the session, without waiting for a sweep.
TEST_F(VoiceServiceTest, AMemberWhoLeftTheSquadLosesItsSession) {
  const Json a = Join("tok-a", "squad-1");
  directory.MoveToSquad("user-a", "squad-2");
  EXPECT_EQ(Post("/sync", "tok-a", {{"squadId", "squad-1"}, {"sessionId", a["sessionId"]}}).status, 403);
  EXPECT_EQ(service->SessionCount(), 0u);
}

// The scheme matches in either case and a trailing blank is dropped. Another scheme, or no token
// after the scheme, gives an empty string, which `Handle` answers with 401.
TEST(VoiceServiceBearerTest, TakesTheTokenAfterBearer) {
  EXPECT_EQ(VoiceService::BearerOf("Bearer abc"), "abc");
  EXPECT_EQ(VoiceService::BearerOf("bearer abc "), "abc");
  EXPECT_EQ(VoiceService::BearerOf("Basic abc"), "");
  EXPECT_EQ(VoiceService::BearerOf("Bearer "), "");
  EXPECT_EQ(VoiceService::BearerOf(""), "");
}

// ---------------------------------------------------------------------------------------------------------------
// Media: engine-level clients on one manual-clock application, pumped against the wall clock.

class Pump : public engine::Behaviour {
  // Has no behaviour of its own: it is the component on which `SetUp` starts the `WebRtc::Update`
  // coroutine, so that WebRTC work goes on while a test pumps.
  ZOR_COMPONENT(Pump)
};

// Fixture for the media tests. It leaves the service on its default steady clock, because sound
// arrives in real time here.
class VoiceForwardingTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    directory.Add("tok-a", "user-a", "squad-1");
    directory.Add("tok-b", "user-b", "squad-1");
    directory.Add("tok-c", "user-c", "squad-1");
    directory.Add("tok-x", "user-x", "squad-2");
    service = std::make_unique<VoiceService>(directory, VoiceServiceSettings{});
    engine::GameObject::Create("Pump")->AddComponent<Pump>()->StartCoroutine(engine::WebRtc::Update());
  }
  void TearDown() override {
    // Ends the sessions while the engine and the client components are still up; the clients were
    // given a reference to this service.
    service->Stop();
    EngineTest::TearDown();
  }
  // The token doubles as the object's name. `hz` is the pitch that identifies this client in the
  // others' sound, so clients in one test need different ones. The pointer kept in `clients` does
  // not own the component, which belongs to its game object.
  VoiceTestClient* Client(const std::string& token, const std::string& squad, float hz) {
    auto* client = engine::GameObject::Create(token)->AddComponent<VoiceTestClient>().get();
    client->Configure(*service, token, squad, hz, 0.25);
    clients.push_back(client);
    return client;
  }
  /// Pumps until every client in `who` holds `tracks` remote tracks with `seconds` of sound each (or 25 s pass).
  bool HearAll(const std::vector<VoiceTestClient*>& who, std::size_t tracks, double seconds) {
    return PumpUntil(
        [&] {
          // Collects for all clients, not just those in `who`, so that a bystander's tracks can be
          // judged afterwards too.
          for (auto* c : clients) c->Collect();
          for (auto* c : who) {
            if (c->heard.size() < tracks) return false;
            std::size_t full = 0;
            for (const auto& h : c->heard)
              if (h.size() >= static_cast<std::size_t>(seconds * 48000)) ++full;
            // Counts the tracks that are long enough instead of asking it of all of them, so an
            // extra short track does not hold up the wait. With `seconds` 1.0 a track is full at
            // 48,000 samples.
            if (full < tracks) return false;
          }
          return true;
        },
        25.0);
  }
  // The condition stays false on purpose, so the pump runs for the whole time, and its result is
  // of no interest.
  void Listen(double seconds) {
    PumpUntil(
        [&] {
          for (auto* c : clients) c->Collect();
          return false;
        },
        seconds);
  }
  /// The loudest level of `hz` over the last half second of any of the client's remote tracks.
  static float Heard(const VoiceTestClient& c, float hz) {
    float best = 0.0f;
    for (const auto& h : c.heard) {
      // 24,000 samples are half a second at 48 kHz. A shorter track is skipped and adds nothing to
      // the level, so a result near 0 means silence only after enough sound has been collected.
      if (h.size() < 24000) continue;
      const std::span<const float> last(h.data() + h.size() - 24000, 24000);
      best = std::max(best, engine::AudioMixer::ToneLevel(last, 1, 0, 48000, hz));
    }
    return best;
  }
  /// The loudest level of `hz` in any half second of the last second of the client's remote tracks: a loaded machine
  /// can leave a gap in real-time audio, and one clear half second shows the member is heard.
  static float HeardWithin(const VoiceTestClient& c, float hz) {
    float best = 0.0f;
    for (const auto& h : c.heard) {
      if (h.size() < 24000) continue;
      // Example: with 60,000 samples `from` is 12,000 and the windows start at 12,000, 16,800 and
      // so on up to 36,000, six in all, each a tenth of a second after the one before. With 30,000
      // samples `from` is 0 and two windows fit. Use this to show that a voice is present and
      // `Heard` to show that one is absent.
      const std::size_t from = h.size() > 48000 ? h.size() - 48000 : 0;
      for (std::size_t start = from; start + 24000 <= h.size(); start += 4800) {
        const std::span<const float> window(h.data() + start, 24000);
        best = std::max(best, engine::AudioMixer::ToneLevel(window, 1, 0, 48000, hz));
      }
    }
    return best;
  }

  FakeVoiceDirectory directory;
  std::unique_ptr<VoiceService> service;
  std::vector<VoiceTestClient*> clients;
};

// Each client has its own pitch, so one look at the levels tells who is heard by whom; x, in
// squad-2, shows that squads stay apart.
TEST_F(VoiceForwardingTest, ThreeMembersEachHearTheOtherTwoNeverThemselvesAndALeaveRenegotiates) {
  auto* a = Client("tok-a", "squad-1", 440.0f);
  auto* b = Client("tok-b", "squad-1", 660.0f);
  auto* c = Client("tok-c", "squad-1", 880.0f);
  auto* x = Client("tok-x", "squad-2", 330.0f);  // another squad
  const bool all = HearAll({a, b, c}, 2, 1.0);
  ASSERT_TRUE(all) << a->lastError << b->lastError << c->lastError;
  // Exactly two: one transceiver for each of the two other members. A third track would be an echo
  // of the member itself or someone from outside the squad.
  EXPECT_EQ(a->heard.size(), 2u);
  EXPECT_EQ(b->heard.size(), 2u);
  EXPECT_EQ(c->heard.size(), 2u);
  constexpr float kFloor = 0.1f, kSilent = 0.01f;
  const struct {
    VoiceTestClient* who;
    float own;
    float others[2];
  } hearing[] = {{a, 440, {660, 880}}, {b, 660, {440, 880}}, {c, 880, {440, 660}}};
  for (const auto& h : hearing) {
    SCOPED_TRACE(h.own);
    EXPECT_GT(HeardWithin(*h.who, h.others[0]), kFloor);
    EXPECT_GT(HeardWithin(*h.who, h.others[1]), kFloor);
    EXPECT_LT(Heard(*h.who, h.own), kSilent) << "never itself";
    EXPECT_LT(Heard(*h.who, 330.0f), kSilent) << "never another squad";
  }
  // x is alone in its squad, so it may well have no remote track at all; both outcomes count as
  // silence.
  EXPECT_TRUE(x->heard.empty() || Heard(*x, 440.0f) < kSilent) << "another squad hears nothing";

  // C leaves, but its client keeps sending: A and B renegotiate and hear C no more.
  const int renegotiationsA = a->renegotiations, renegotiationsB = b->renegotiations;
  // Once the session has ended, a further sync from C would be refused as unknown.
  c->stopSyncing = true;
  const VoiceReply left = service->Handle(
      VoiceRequest{"POST", "/leave", "tok-c", Json{{"squadId", "squad-1"}, {"sessionId", c->sessionId}}.dump()});
  ASSERT_EQ(left.status, 200);
  // Both counts must rise: A and B each learn from an offer on a later sync that C's transceiver
  // has turned inactive, and have to answer it.
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (auto* each : clients) each->Collect();
        return a->renegotiations > renegotiationsA && b->renegotiations > renegotiationsB;
      },
      10.0));
  // Drops what was heard before the leave, or C's earlier 880 Hz could still lie in the last half
  // second. The second of listening that follows allows up to 48,000 new samples, twice what
  // `Heard` needs.
  a->ForgetHeard();
  b->ForgetHeard();
  Listen(1.0);
  EXPECT_LT(Heard(*a, 880.0f), kSilent);
  EXPECT_LT(Heard(*b, 880.0f), kSilent);
  EXPECT_GT(HeardWithin(*a, 660.0f), kFloor) << "the rest still talk";
  EXPECT_GT(HeardWithin(*b, 440.0f), kFloor);
}

// Muting changes the sound and not the session: b must still get a's track with a full second of
// samples, and just the level of 440 Hz drops.
TEST_F(VoiceForwardingTest, AMutedMemberIsHeardAsSilence) {
  auto* a = Client("tok-a", "squad-1", 440.0f);
  auto* b = Client("tok-b", "squad-1", 660.0f);
  // Muted before the first pump, so no tone can slip out ahead of it.
  a->track->SetEnabled(false);
  ASSERT_TRUE(HearAll({b}, 1, 1.0)) << b->lastError;
  EXPECT_LT(Heard(*b, 440.0f), 0.01f);
  a->track->SetEnabled(true);
  // Clears the silence collected so far, so the level below comes from sound received after the
  // unmute.
  b->ForgetHeard();
  Listen(1.0);
  EXPECT_GT(HeardWithin(*b, 440.0f), 0.1f);
}

}  // namespace
}  // namespace Zor::Voice::Service
