/*
 * Turns a handful of environment variables into an unattended relay run in the match scene.
 * Bootstrap stores the session and the room state, then creates a persistent component that
 * listens for scene loads. Its Start sees to it that the match scene gets loaded, and each load of
 * that scene starts a probe run. Waiting, placing the player and logging happen in RelayTestProbe;
 * what is decided here is the settings it runs with.
 */
#include "diagnostics/QamStage5LocalTestBootstrap.h"

#include "backend/MatchRoomState.h"
#include "backend/SupabaseSession.h"
#include "diagnostics/RelayTestProbe.h"
#include "engine/core/Singleton.h"
#include "engine/text/Text.h"

namespace Zor::DebugTools {
namespace {

// Blank includes whitespace, so a variable set to two spaces gives the fallback. Any other value
// is returned as it is, untrimmed.
std::string OrDefault(std::string value, std::string_view fallback) {
  return engine::IsBlank(value) ? std::string(fallback) : value;
}

}  // namespace

bool QamStage5LocalTestBootstrap::Enabled() { return RelayTestProbe::Switch(kSwitchVariable); }

engine::Ref<QamStage5LocalTestBootstrap> QamStage5LocalTestBootstrap::Instance() {
  return engine::Singleton<QamStage5LocalTestBootstrap>::Get();
}

bool QamStage5LocalTestBootstrap::TryEnvironmentGround(const engine::Transform* environment, float x, float z,
                                                       float& y) {
  return RelayTestProbe::TryEnvironmentGround(environment, x, z, y);
}

void QamStage5LocalTestBootstrap::Bootstrap() {
  // The instance check makes a repeated call a no-op; without it the session would be saved again
  // and a second pair of persistent objects created.
  if (!Enabled() || !engine::Application::Current() || Instance()) return;
  const std::string player = OrDefault(RelayTestProbe::Read(kPlayerVariable), kDefaultPlayerId);
  const std::string match = OrDefault(RelayTestProbe::Read(kMatchVariable), kDefaultMatchId);
  // A stand-in token: it only marks the session signed in. The local test relay takes no token and none is sent.
  const std::string token = OrDefault(RelayTestProbe::Read(kTokenVariable), kDefaultToken);
  Backend::SupabaseSession::Save(token, "", player);

  engine::GameObject* state = engine::GameObject::Create(std::string(kStateObjectName));
  engine::DontDestroyOnLoad(state);
  // Both numbers are 2: the room's player limit and its member count.
  if (auto* room = state->AddComponent<Backend::MatchRoomState>().get())
    room->SetMatch(match, "solo", "local-test", 2, 2);

  engine::GameObject* go = engine::GameObject::Create(std::string(kObjectName));
  engine::DontDestroyOnLoad(go);
  auto* self = go->AddComponent<QamStage5LocalTestBootstrap>().get();
  // Claimed before Bootstrap returns, so Instance() already answers when the hook is called again.
  engine::Singleton<QamStage5LocalTestBootstrap>::Claim(self);
  self->playerId = player;
  self->matchId = match;
  engine::SceneManager::sceneLoaded().Add(self, &QamStage5LocalTestBootstrap::OnSceneLoaded);
  self->subscribed_ = true;
}

void QamStage5LocalTestBootstrap::Start() { StartCoroutine(EnsureMatchScene()); }

void QamStage5LocalTestBootstrap::OnDestroy() {
  if (subscribed_) engine::SceneManager::sceneLoaded().Remove(this, &QamStage5LocalTestBootstrap::OnSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamStage5LocalTestBootstrap>::Release(this);
}

// Enabled is passed as a function, not as a value, so the switch is read again after the frame the
// routine waits.
engine::Routine QamStage5LocalTestBootstrap::EnsureMatchScene() { return RelayTestProbe::EnsureMatchScene(&Enabled); }

void QamStage5LocalTestBootstrap::OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode) {
  // A reload of the same scene counts too and starts a run with fresh deadlines.
  if (Enabled() && engine::EqualsIgnoreCase(scene.name(), "Match")) StartCoroutine(RunProbe());
}

engine::Routine QamStage5LocalTestBootstrap::RunProbe() {
  RelayTestProbeSettings settings;
  settings.localPlayerWait = 45;
  settings.connectWait = 35;
  settings.remoteWait = 25;
  settings.needsSessionManager = true;
  settings.installEveryPass = false;
  // The last letter of the id picks the spot, so two test players do not overlap: "stage5-a"
  // stands at z 40, "stage5-b" or "stage5-B" at z 44.
  settings.secondSpot = engine::EndsWithIgnoreCase(playerId, "b");
  settings.screenshotPath = RelayTestProbe::Read(kScreenshotVariable);
  settings.failPrefix = "QAM_STAGE5_TEST_FAIL ";
  settings.subject = " player=" + playerId;
  // The ids are captured by value because the probe calls this later, once the relay has
  // connected. The relay URL it is handed stays out of the line.
  settings.connectedLine = [player = playerId, match = matchId](const std::string&) {
    return "QAM_STAGE5_CONNECTED player=" + player + " match=" + match;
  };
  settings.remotePrefix = "QAM_STAGE5_REMOTE_OK";
  settings.remoteCountKey = " remote_count=";
  settings.screenshotPrefix = "QAM_STAGE5_SCREENSHOT";
  return RelayTestProbe::Run(std::move(settings));
}

}  // namespace Zor::DebugTools
