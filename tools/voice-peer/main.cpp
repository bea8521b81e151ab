// voice-peer: a squad voice client in a process and application of its own, on the game's voice classes (the
// start-up hooks install the voice runtime and HUD after its one scene, "Match"). It signs in with a given game
// token, sits in a given squad, sends a test tone as its microphone while it holds talk, and writes what it hears
// (the application's audio mix) to a WAV file.
//   voice-peer --api ORIGIN --token TOKEN --user-id ID --squad ID [--tone HZ] [--talk-from S --talk-to S]
//              [--seconds S] [--wav FILE] [--ca-file PEM] [--data-dir DIR]
#include <charconv>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/lib/AppOptions.h"
#include "app/lib/AppRunner.h"
#include "backend/QamApiUser.h"
#include "backend/QamGameApiConfig.h"
#include "backend/QamGameSession.h"
#include "backend/SquadLobbyState.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Engine.h"
#include "engine/core/PlayerPrefs.h"
#include "voice/SquadVoiceState.h"

namespace {

struct PeerOptions {
  std::string api, token, userId, squad, wav, caFile, dataDir = "voice-peer-data";
  double tone = 660.0, talkFrom = -1.0, talkTo = -1.0, seconds = 30.0;
};
PeerOptions g_peer;

/// Holds talk from `talkFrom` to `talkTo` seconds after the scene starts.
class VoicePeerTalk : public engine::Behaviour {
  ZOR_COMPONENT(VoicePeerTalk)
 public:
  void Update() override {
    auto state = Zor::Voice::SquadVoiceState::Instance();
    if (!state) return;
    const double t = engine::Time::unscaledTime() - start_;
    const bool talk = t >= g_peer.talkFrom && t < g_peer.talkTo;
    if (talk && !talking_) state->BeginTalking();
    if (!talk && talking_) state->EndTalking();
    talking_ = talk;
  }
  void Start() override { start_ = engine::Time::unscaledTime(); }

 private:
  double start_ = 0.0;
  bool talking_ = false;
};

void Register() {
  engine::PlayerPrefs::SetString(Zor::Backend::QamGameApiConfig::OriginPreferenceKey, g_peer.api);
  Zor::Backend::QamApiUser user;
  user.id = g_peer.userId;
  user.username = "voice-peer";
  Zor::Backend::QamGameSession::Save(g_peer.token, user);
  engine::Microphone::InstallTestDevice("Test Microphone", static_cast<float>(g_peer.tone), 0.5f);
  engine::SceneManager::RegisterScene("Match", [] {
    engine::GameObject::Create("VoicePeerEars")->AddComponent<engine::AudioListener>();
    engine::GameObject::Create("SquadLobbyState")->AddComponent<Zor::Lobby::SquadLobbyState>()->SetSquad(g_peer.squad,
                                                                                                          true);
    engine::GameObject::Create("VoicePeerTalk")->AddComponent<VoicePeerTalk>();
  });
}

bool ParseNumber(const std::string& text, double& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

constexpr const char* kUsage =
    "usage: voice-peer --api ORIGIN --token TOKEN --user-id ID --squad ID [--tone HZ] [--talk-from S --talk-to S]\n"
    "                  [--seconds S] [--wav FILE] [--ca-file PEM] [--data-dir DIR]\n";

void OnSignal(int) { Zor::App::g_stopRequested.store(true); }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (i + 1 >= args.size()) {
      std::fprintf(stderr, "voice-peer: %s needs a value\n%s", flag.c_str(), kUsage);
      return 2;
    }
    const std::string& value = args[++i];
    bool ok = true;
    if (flag == "--api") g_peer.api = value;
    else if (flag == "--token") g_peer.token = value;
    else if (flag == "--user-id") g_peer.userId = value;
    else if (flag == "--squad") g_peer.squad = value;
    else if (flag == "--wav") g_peer.wav = value;
    else if (flag == "--ca-file") g_peer.caFile = value;
    else if (flag == "--data-dir") g_peer.dataDir = value;
    else if (flag == "--tone") ok = ParseNumber(value, g_peer.tone) && g_peer.tone > 0 && g_peer.tone < 24000;
    else if (flag == "--talk-from") ok = ParseNumber(value, g_peer.talkFrom);
    else if (flag == "--talk-to") ok = ParseNumber(value, g_peer.talkTo);
    else if (flag == "--seconds") ok = ParseNumber(value, g_peer.seconds) && g_peer.seconds > 0;
    else {
      std::fprintf(stderr, "voice-peer: unknown flag %s\n%s", flag.c_str(), kUsage);
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "voice-peer: %s takes a number, not %s\n", flag.c_str(), value.c_str());
      return 2;
    }
  }
  if (g_peer.api.empty() || g_peer.token.empty() || g_peer.userId.empty() || g_peer.squad.empty()) {
    std::fprintf(stderr, "voice-peer: --api, --token, --user-id and --squad are required\n%s", kUsage);
    return 2;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  Zor::App::AppOptions options;
  options.scene = "Match";
  options.seconds = g_peer.seconds;
  options.audioWav = g_peer.wav;
  options.caFile = g_peer.caFile;
  options.dataDir = g_peer.dataDir;
  const Zor::App::RunSummary summary = Zor::App::RunApp(options, &Register);
  if (!summary.error.empty()) std::fprintf(stderr, "voice-peer: %s\n", summary.error.c_str());
  std::printf("voice-peer: %.1f s, %lld frames\n", summary.realSeconds, summary.frames);
  return summary.exitCode;
}
