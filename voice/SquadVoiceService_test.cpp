// The voice client against zor-server: the game API and its voice service (real WebRTC, HTTPS with a test CA), two
// guests who are friends in one squad. This process is member A (a "Match" scene, the coordinator and the voice HUD,
// a 440 Hz test microphone); member B is an engine-level peer of the service, sending 660 Hz and listening, or a
// voice-peer process.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "backend/QamApiUser.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/SquadLobbyState.h"
#include "backend/service/testing/ApiTestHarness.h"
#include "backend/service/testing/HttpClient.h"
#include "backend/testing/ClientFixture.h"
#include "backend/testing/ScriptedGameApi.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Microphone.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/net/TrustStore.h"
#include "engine/testing/TempDir.h"
#include "engine/testing/TestCertificates.h"
#include "engine/text/Format.h"
#include "engine/ui/Text.h"
#include "engine/webrtc/gst/GstIncoming.h"
#include "voice/SquadVoiceCoordinator.h"
#include "voice/SquadVoiceHudRuntime.h"
#include "voice/SquadVoiceState.h"
#include "voice/service/VoiceService.h"
#include "voice/service/testing/RawVoiceClient.h"

namespace Zor::Voice {
namespace {

using Json = nlohmann::json;
namespace gst = engine::gst;
using Backend::Service::Testing::ApiTestHarness;
using Backend::Service::Testing::HttpClient;
using Backend::Service::Testing::TestPlayer;
using Service::Testing::AwaitSdp;

/// The left channel of a 16-bit PCM WAV file (empty when it cannot be read).
std::vector<float> ReadWavLeft(const std::string& path, int& rate) {
  // A file that cannot be opened gives no bytes, so the loop never runs, the result is empty and
  // rate keeps the caller's value.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Copies the bytes because a chunk may start at an offset that is not aligned for the type. WAV
  // numbers are little-endian, and the copy takes them in the machine's own order.
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  std::vector<float> left;
  int channels = 0, bits = 0;
  // Skips the 12 bytes of "RIFF", size and "WAVE", then goes from chunk to chunk. Eight bytes must
  // be left for a chunk's id and size.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    // A chunk that claims more than the file holds is cut to what is there: in a 100-byte file, a
    // chunk at 36 that claims 1000 bytes gets 100 - 36 - 8 = 56.
    const std::size_t size = std::min<std::size_t>(u32(at + 4), bytes.size() - at - 8);
    if (id == "fmt ") {
      // Offsets count from the chunk's start and so include its 8-byte header. This chunk must
      // come before the data, which is skipped while the channel count is unknown.
      channels = u16(at + 10);
      rate = static_cast<int>(u32(at + 12));
      bits = u16(at + 22);
    } else if (id == "data" && channels > 0 && bits == 16) {
      // Moves one whole frame at a time and reads its first sample, so stereo advances 4 bytes and
      // keeps the left channel. An incomplete frame at the end is dropped. Dividing by 32768 maps
      // the samples to the range from -1 to just under 1.
      for (std::size_t i = at + 8; i + 2 * channels <= at + 8 + size; i += 2 * channels)
        left.push_back(static_cast<std::int16_t>(u16(i)) / 32768.0f);
    }
    // Chunks are padded to an even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return left;
}

// SetUp starts the service and makes the squad through its API. StartA then brings up the real
// client as member A, and JoinB an in-process peer as member B. Nothing moves by itself after
// that: Pump has to run for A's frames, B's tone and B's syncs to advance. The two members use
// different tones, 440 Hz for A and 660 Hz for B, so a level at one frequency tells who is being
// heard.
class SquadVoiceServiceTest : public Backend::Testing::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    // The streams are temporaries, closed at the end of each statement, so both files are complete
    // on disk before the server is given their paths.
    std::ofstream(dir / "cert.pem") << certificates.serverCertificatePem();
    std::ofstream(dir / "key.pem") << certificates.serverKeyPem();
    Backend::Service::ServerOptions server;
    // Port 0 lets the system pick a free port; the chosen one is read back through VoicePort().
    server.voicePort = 0;
    server.voiceTlsCertPath = (dir / "cert.pem").string();
    server.voiceTlsKeyPath = (dir / "key.pem").string();
    api = std::make_unique<ApiTestHarness>(Backend::Service::ServiceSettings{}, server);
    lead = api->NewPlayer("Lead");
    mate = api->NewPlayer("Mate");
    api->Post("/friends/request", {{"username", mate.username}}, lead.token);
    // The mate is a new player, so the first and only request in the list is the lead's. The
    // invite below is found the same way.
    const std::string request = api->Get("/friends/requests", mate.token).body["requests"][0]["id"];
    api->Post("/friends/requests/" + request + "/accept", {}, mate.token);
    api->Post("/squads", {}, lead.token);
    api->Post("/squads/invite", {{"friend_id", mate.userId}}, lead.token);
    const std::string invite = api->Get("/squads/invites", mate.token).body["invites"][0]["id"];
    api->Post("/squads/invites/" + invite + "/accept", {}, mate.token);
    // Stays empty when the squad carries no id, which is why the tests check squadId before
    // anything else.
    squadId = api->Get("/squads/current", lead.token).body["squad"].value("id", "");

    // The client's runtime settings come from a scripted API; its voice endpoint is the real service.
    gameApi = std::make_unique<Backend::Testing::ScriptedGameApi>();
    engine::PlayerPrefs::SetString(Backend::QamGameApiConfig::OriginPreferenceKey, gameApi->Origin());
    gameApi->Reply("GET", "/runtime/config/voice_token_endpoint", 200,
                   Json{{"ok", true},
                        {"key", "voice_token_endpoint"},
                        {"value", "https://127.0.0.1:" + std::to_string(api->Host().VoicePort())}}
                       .dump());
    // The service's certificate comes from the test CA, so the client has to be told to trust it
    // before it connects over HTTPS.
    engine::TrustStore::SetCaFile(certificates.caFile());
    engine::Microphone::InstallTestDevice("Test Microphone", 440.0f, 0.5f);
    engine::SceneManager::RegisterScene(
        "Match", [] { engine::GameObject::Create("Ears")->AddComponent<engine::AudioListener>(); });
  }
  void TearDown() override {
    // The client side goes first, while the service and the scripted API it talks to are still up.
    ClientFixture::TearDown();
    if (b.peer) b.peer->Close();
    api.reset();
    gameApi.reset();
    // With an error code, a failed removal is ignored instead of throwing out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  /// A, signed in with its real token and squad, in the "Match" scene with the coordinator and the HUD.
  void StartA() {
    // Session, squad and scene are all in place before the coordinator is made, because its gate
    // needs the three of them.
    Backend::QamApiUser user;
    user.id = lead.userId;
    user.username = lead.username;
    Backend::QamGameSession::Save(lead.token, user);
    engine::GameObject::Create("SquadLobbyState")->AddComponent<Lobby::SquadLobbyState>()->SetSquad(squadId, true);
    engine::SceneManager::LoadScene("Match");
    Step();
    engine::AudioMixer::Enable();
    auto* runtime = engine::GameObject::Create("SquadVoiceRuntime");
    // The coordinator keeps at least half a second between syncs, so this asks for its fastest
    // pace.
    runtime->AddComponent<SquadVoiceCoordinator>()->syncInterval = 0.25f;
    engine::GameObject::Create("SquadVoiceHudRuntime")->AddComponent<SquadVoiceHudRuntime>();
  }
  /// B joins over HTTPS with its own peer, decoding everything it hears.
  void JoinB() {
    gst::GstPeer::Callbacks callbacks;
    callbacks.incoming = [this](gst::GstIncoming& incoming) {
      if (incoming.kind() != "audio") return;
      // The decoded samples arrive through a callback while the test reads them elsewhere, so both
      // sides take the lock.
      incoming.DecodePcm(48000, [this](const float* samples, std::size_t count) {
        const std::lock_guard lock(heardMutex);
        heard.insert(heard.end(), samples, samples + count);
      });
    };
    b.peer = gst::GstPeer::Create({}, callbacks);
    // Added before the offer is made, so that the offer includes B's audio.
    b.sender = b.peer->AddPcmSender(48000, gst::Direction::SendRecv);
    const auto offer = AwaitSdp([&](gst::SdpDone d) { b.peer->CreateOffer(d); });
    const auto local =
        AwaitSdp([&](gst::SdpDone d) { b.peer->SetLocalDescription(gst::SdpKind::Offer, offer.second, d); });
    // Sends the description returned by setting the local one, not the text CreateOffer gave.
    const Json joined = VoiceB("/join", {{"sdp", local.second}});
    // Empty until now, so the join went out without a sessionId; from here on VoiceB adds it to
    // each body.
    bSession = joined.value("sessionId", "");
    ASSERT_FALSE(bSession.empty()) << joined.dump();
    ASSERT_TRUE(AwaitSdp([&](gst::SdpDone d) {
                  b.peer->SetRemoteDescription(gst::SdpKind::Answer, joined.value("sdp", ""), d);
                }).first);
  }
  Json VoiceB(const std::string& path, Json body) {
    body["squadId"] = squadId;
    if (!bSession.empty()) body["sessionId"] = bSession;
    HttpClient client("127.0.0.1", api->Host().VoicePort(), HttpClient::Options{true});
    const auto reply = client.Request(
        "POST", path, body.dump(), {{"Authorization", "Bearer " + mate.token}, {"Content-Type", "application/json"}});
    return Json::parse(reply.body, nullptr, false);
  }
  /// B's sync, answering an offer it brings.
  void SyncB() {
    const Json sync = VoiceB("/sync", Json::object());
    if (!sync.value("changed", false)) return;
    const std::string offer = sync.value("sdp", "");
    // The order is fixed by WebRTC: the offer must be set as the remote description before an
    // answer can be created, and the answer set locally before it is sent.
    AwaitSdp([&](gst::SdpDone d) { b.peer->SetRemoteDescription(gst::SdpKind::Offer, offer, d); });
    const auto answer = AwaitSdp([&](gst::SdpDone d) { b.peer->CreateAnswer(d); });
    const auto local =
        AwaitSdp([&](gst::SdpDone d) { b.peer->SetLocalDescription(gst::SdpKind::Answer, answer.second, d); });
    VoiceB("/renegotiate", {{"sdp", local.second}});
  }
  /// Pumps A's frames for `seconds` of wall time while B talks (660 Hz, paced by the wall clock) and syncs.
  bool Pump(const std::function<bool()>& until, double seconds) {
    auto lastSync = std::chrono::steady_clock::now();
    return PumpUntil(
        [&] {
          const auto now = std::chrono::steady_clock::now();
          // The number of samples B should have sent by now at 48000 per second; 20 ms after the
          // start that is 960. Only the part not yet sent is pushed, so the tone keeps real time
          // however long a frame takes.
          const auto due = static_cast<std::int64_t>(std::chrono::duration<double>(now - bStart).count() * 48000);
          if (b.sender && due > bSent) {
            std::vector<float> block(static_cast<std::size_t>(due - bSent));
            // The phase counts from the first sample sent, not from the start of the block, so
            // blocks join without a jump.
            for (std::size_t i = 0; i < block.size(); ++i)
              block[i] = 0.5f * std::sin(2.0f * 3.14159265f * 660.0f * static_cast<float>(bSent + i) / 48000.0f);
            b.sender->PushPcm(block.data(), block.size());
            bSent = due;
          }
          // There is no peer until JoinB has run, so a Pump before that only advances A. The sync
          // runs inside A's frame loop and holds it up until B has its replies.
          if (b.peer && now - lastSync > std::chrono::milliseconds(250)) {
            SyncB();
            lastSync = now;
          }
          return until();
        },
        seconds);
  }
  /// The level of `hz` over the last half second B heard.
  float HeardByB(float hz) {
    const std::lock_guard lock(heardMutex);
    // 24000 samples are half a second at 48000 Hz. With less than that the level is 0, which looks
    // like silence, so a test that expects silence must first make sure enough audio has arrived.
    if (heard.size() < 24000) return 0.0f;
    return engine::AudioMixer::ToneLevel(std::span<const float>(heard.data() + heard.size() - 24000, 24000), 1, 0,
                                         48000, hz);
  }
  static std::string Hud() {
    auto* status = engine::GameObject::Find("VoiceStatus");
    return status ? status->GetComponent<engine::Text>()->text() : "<none>";
  }

  engine::testing::TestCertificates certificates;
  std::filesystem::path dir = engine::testing::MakeTempDir("zor-voice-e2e");
  std::unique_ptr<ApiTestHarness> api;
  std::unique_ptr<Backend::Testing::ScriptedGameApi> gameApi;
  TestPlayer lead, mate;
  std::string squadId;
  Service::Testing::RawVoiceClient b;
  std::string bSession;
  std::chrono::steady_clock::time_point bStart = std::chrono::steady_clock::now();
  std::int64_t bSent = 0;
  // Guards heard. Both are declared after b and so are destroyed before it, which is why TearDown
  // closes B's peer while they still exist.
  std::mutex heardMutex;
  std::vector<float> heard;
};

TEST_F(SquadVoiceServiceTest, AMemberReachesReadyIsHeardOnlyWhileTalkingAndLeavesOnce) {
  ASSERT_FALSE(squadId.empty());
  StartA();
  ASSERT_TRUE(Pump([] { return Hud() == "SQUAD VOICE • READY"; }, 20.0)) << Hud();
  JoinB();
  // Restarts B's clock together with its sample count. Otherwise the time since the fixture was
  // built would be owed at once: 5 s would mean a burst of 240000 samples.
  bStart = std::chrono::steady_clock::now();
  bSent = 0;

  // B hears A's line once both have renegotiated; while A does not talk it carries silence.
  ASSERT_TRUE(Pump(
      [&] {
        const std::lock_guard lock(heardMutex);
        // One second of audio, twice what HeardByB looks at, so the silence checked next is
        // silence that was really received.
        return heard.size() >= 48000;
      },
      20.0));
  EXPECT_LT(HeardByB(440.0f), 0.01f) << "A's microphone is off until A talks";

  // A's mix holds B's 660 Hz (B talks all along).
  const std::vector<float> mix = engine::AudioMixer::Recent(0.5f);
  // The mix is interleaved stereo, hence two channels, of which the first is measured.
  EXPECT_GT(engine::AudioMixer::ToneLevel(mix, 2, 0, 48000, 660.0f), 0.05f) << "rms " << engine::AudioMixer::Rms(mix);

  SquadVoiceState::Instance()->BeginTalking();
  // The condition is never true, so this just lets one second pass. HeardByB covers the last half
  // second, so the change from silence to tone has moved out of its window by then.
  Pump([] { return false; }, 1.0);
  EXPECT_EQ(Hud(), "SQUAD VOICE • TALKING");
  EXPECT_GT(HeardByB(440.0f), 0.1f) << "B hears A's 440 Hz while A talks";
  SquadVoiceState::Instance()->EndTalking();
  Pump([] { return false; }, 1.0);
  EXPECT_LT(HeardByB(440.0f), 0.01f);

  // A goes: its leave ends its session, B's stays.
  engine::Destroy(engine::GameObject::Find("SquadVoiceRuntime"));
  ASSERT_TRUE(Pump([&] { return api->Host().Voice()->SessionCount() == 1; }, 10.0));
  EXPECT_EQ(api->Host().Voice()->SessionsOf(squadId), std::vector<std::string>{bSession});
  // Request lines are written just after each reply: count the leaves once the first is there, and a while later.
  const auto leaves = [this] {
    std::size_t count = 0;
    for (const std::string& line : api->Logs())
      if (line.rfind("POST /leave ", 0) == 0) ++count;
    return count;
  };
  ASSERT_TRUE(Pump([&] { return leaves() > 0; }, 10.0));
  // Half a second more in which a second leave would be logged.
  Pump([] { return false; }, 0.5);
  EXPECT_EQ(leaves(), 1u);
}

// Runs B as a process of its own and judges it by its recording. JoinB is not used here, so Pump
// only advances A's frames, and B's tone and syncs are up to the process.
TEST_F(SquadVoiceServiceTest, AVoicePeerProcessHearsATalkingMemberForJustThatTimeAndIsHeardInItsMix) {
  ASSERT_FALSE(squadId.empty());
  StartA();
  ASSERT_TRUE(Pump([] { return Hud() == "SQUAD VOICE • READY"; }, 20.0)) << Hud();

  // B: the mate in a voice-peer process, talking (660 Hz) from 7 s to 9 s of its 11 s, recording what it hears.
  const std::string wav = (dir / "heard.wav").string();
  // The process gets the same scripted API as A, which holds the voice endpoint setting, but the
  // mate's token and id, so it joins as the other member.
  std::vector<std::string> args{ZOR_VOICE_PEER,
                                "--api",
                                gameApi->Origin(),
                                "--token",
                                mate.token,
                                "--user-id",
                                mate.userId,
                                "--squad",
                                squadId,
                                "--tone",
                                "660",
                                "--talk-from",
                                "7",
                                "--talk-to",
                                "9",
                                "--seconds",
                                "11",
                                "--wav",
                                wav,
                                "--ca-file",
                                certificates.caFile(),
                                "--data-dir",
                                (dir / "peer-data").string()};
  // These pointers lead into the strings of args, so args must be complete by now and stay
  // unchanged until the spawn. The closing null marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = -1;
  // Does not block: waitpid returns 0 while the process runs. Success also reaps it, so the call
  // gives true only once and status must be kept from then.
  const auto exited = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };

  // Once B's session is there and renegotiated, A talks (440 Hz) for 2 s of wall time.
  ASSERT_TRUE(Pump([&] { return api->Host().Voice()->SessionCount() == 2; }, 15.0));
  Pump([] { return false; }, 1.5);
  const auto talkStart = std::chrono::steady_clock::now();
  SquadVoiceState::Instance()->BeginTalking();
  Pump([] { return false; }, 2.0);
  SquadVoiceState::Instance()->EndTalking();
  // Measured rather than taken as 2 s, because pumping can overrun and the recording is compared
  // with the real length.
  const double talked = std::chrono::duration<double>(std::chrono::steady_clock::now() - talkStart).count();

  // B's talk reaches A's mix; then B ends.
  float heardB = 0.0f;
  const bool ended = Pump(
      [&] {
        // Keeps the highest level seen, because B talks for only two seconds and its tone has left
        // the mix by the time the process ends.
        heardB = std::max(heardB, engine::AudioMixer::ToneLevel(engine::AudioMixer::Recent(0.3f), 2, 0, 48000, 660.0f));
        return exited();
      },
      20.0);
  // Kills and reaps a process that overran before the assertion below can leave the test, so no
  // child is left behind.
  if (!ended) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(heardB, 0.1f) << "A's mix holds B's 660 Hz while B talks";

  // B's recording holds 440 Hz for the time A talked (within 0.3 s), with silence before and after.
  int rate = 0;
  const std::vector<float> left = ReadWavLeft(wav, rate);
  ASSERT_EQ(rate, 48000);
  ASSERT_GT(left.size(), static_cast<std::size_t>(5 * rate));
  // 48000 / 20 = 2400 samples, which hold 22 whole cycles of 440 Hz.
  const std::size_t window = rate / 20;  // 50 ms
  std::vector<float> level;
  for (std::size_t at = 0; at + window <= left.size(); at += window)
    level.push_back(
        engine::AudioMixer::ToneLevel(std::span<const float>(left.data() + at, window), 1, 0, rate, 440.0f));
  const auto first = std::find_if(level.begin(), level.end(), [](float v) { return v > 0.1f; });
  ASSERT_NE(first, level.end()) << "B heard A";
  // The base of a reverse iterator points one past the window it found, so one is taken off to get
  // the last loud window itself.
  const auto last = std::find_if(level.rbegin(), level.rend(), [](float v) { return v > 0.1f; }).base() - 1;
  // Both end windows count: with first at 100 and last at 139, that is 40 windows of 0.05 s, or 2
  // s.
  const double heardFor = static_cast<double>(last - first + 1) * 0.05;
  EXPECT_NEAR(heardFor, talked, 0.3);
  // More than ten windows means at least 0.55 s of quiet before the tone. The count below includes
  // the last loud window, so it asks for at least 0.5 s after it.
  EXPECT_GT(first - level.begin(), 10) << "silence before";
  EXPECT_GT(level.end() - last, 10) << "silence after";
  // The window next to the tone on either side is left out of these checks, since the talk may
  // start or end partway through it.
  for (auto it = level.begin(); it < first - 1; ++it) EXPECT_LT(*it, 0.01f);
  for (auto it = last + 2; it < level.end(); ++it) EXPECT_LT(*it, 0.01f);
}

}  // namespace
}  // namespace Zor::Voice
