/*
 * Turns a set of environment variables into a signed-in player with a room, then drives the shared
 * relay probe with its own waits and log texts. Bootstrap does the one-time work and leaves a
 * persistent object holding the room id and tag. From there control is event-driven: Start asks
 * for the match scene, and the scene-loaded event starts RunProbe, which reads those two fields
 * and hands everything to RelayTestProbe.
 */
#include "diagnostics/QamStage16ProductionOnlineBootstrap.h"

#include "backend/MatchRoomState.h"
#include "backend/QamApiUser.h"
#include "backend/QamGameSession.h"
#include "diagnostics/RelayTestProbe.h"
#include "engine/core/Singleton.h"
#include "engine/os/Environment.h"
#include "engine/text/Text.h"

namespace Zor::DebugTools {

bool QamStage16ProductionOnlineBootstrap::Enabled() { return RelayTestProbe::Switch(kSwitchVariable); }

engine::Ref<QamStage16ProductionOnlineBootstrap> QamStage16ProductionOnlineBootstrap::Instance() {
  return engine::Singleton<QamStage16ProductionOnlineBootstrap>::Get();
}

bool QamStage16ProductionOnlineBootstrap::TryEnvironmentGround(const engine::Transform* environment, float x, float z,
                                                               float& y) {
  return RelayTestProbe::TryEnvironmentGround(environment, x, z, y);
}

void QamStage16ProductionOnlineBootstrap::Bootstrap() {
  // The instance check makes a repeated call harmless to a running test: the session and room are
  // not written a second time.
  if (!Enabled() || !engine::Application::Current() || Instance()) return;
  const std::string token = RelayTestProbe::Read(kTokenVariable);
  const std::string userId = RelayTestProbe::Read(kUserVariable);
  const std::string room = RelayTestProbe::Read(kRoomVariable);
  // All three values are checked before anything is written, so an incomplete environment leaves
  // the stored session as it was.
  if (engine::IsBlank(token) || engine::IsBlank(userId) || engine::IsBlank(room)) {
    engine::Log::Error("QAM_STAGE16_FAIL missing_environment");
    return;
  }
  // Only an unset tag takes the default; a set one (even blank) is used as it stands.
  const std::string tag = engine::Environment::GetOr(kTagVariable, "A");

  Backend::QamApiUser user;
  user.id = userId;
  // Only the user name is lower-cased: the tag "Bee" gives "stage16_bee" here but "Stage16 Bee" as
  // the display name.
  user.username = "stage16_" + engine::ToLowerInvariant(tag);
  user.display_name = "Stage16 " + tag;
  user.character_id = "soldier_01";
  Backend::QamGameSession::Save(token, user);

  engine::GameObject* state = engine::GameObject::Create(std::string(kStateObjectName));
  engine::DontDestroyOnLoad(state);
  if (auto* roomState = state->AddComponent<Backend::MatchRoomState>().get())
    roomState->SetMatch(room, "duo", "me", 2, 2);

  engine::GameObject* go = engine::GameObject::Create(std::string(kObjectName));
  engine::DontDestroyOnLoad(go);
  auto* self = go->AddComponent<QamStage16ProductionOnlineBootstrap>().get();
  engine::Singleton<QamStage16ProductionOnlineBootstrap>::Claim(self);
  self->roomId = room;
  self->probeTag = tag;
  // Subscribing here, ahead of the first scene, means that a launch straight into the match is
  // also noticed. The flag set next lets OnDestroy remove only a handler that was added.
  engine::SceneManager::sceneLoaded().Add(self, &QamStage16ProductionOnlineBootstrap::OnSceneLoaded);
  self->subscribed_ = true;
}

void QamStage16ProductionOnlineBootstrap::Start() { StartCoroutine(EnsureMatchScene()); }

void QamStage16ProductionOnlineBootstrap::OnDestroy() {
  if (subscribed_)
    engine::SceneManager::sceneLoaded().Remove(this, &QamStage16ProductionOnlineBootstrap::OnSceneLoaded);
  subscribed_ = false;
  engine::Singleton<QamStage16ProductionOnlineBootstrap>::Release(this);
}

engine::Routine QamStage16ProductionOnlineBootstrap::EnsureMatchScene() { return RelayTestProbe::EnsureMatchScene(&Enabled); }

void QamStage16ProductionOnlineBootstrap::OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode) {
  if (Enabled() && engine::EqualsIgnoreCase(scene.name(), "Match")) StartCoroutine(RunProbe());
}

engine::Routine QamStage16ProductionOnlineBootstrap::RunProbe() {
  RelayTestProbeSettings settings;
  settings.localPlayerWait = 50;
  settings.connectWait = 45;
  settings.remoteWait = 30;
  settings.needsSessionManager = false;
  settings.installEveryPass = true;
  // The whole tag must be "B" in either case: "b" takes the second spot, "Bee" the first.
  settings.secondSpot = engine::EqualsIgnoreCase(probeTag, "B");
  settings.screenshotPath = RelayTestProbe::Read(kScreenshotVariable);
  settings.failPrefix = "QAM_STAGE16_FAIL ";
  // The leading space separates this from the failure reason, as in "QAM_STAGE16_FAIL
  // relay_not_connected tag=A".
  settings.subject = " tag=" + probeTag;
  // The tag and room are captured as copies, so the callback does not reach back into this object
  // when it is called later.
  settings.connectedLine = [tag = probeTag, room = roomId](const std::string& relay) {
    return "QAM_STAGE16_PASS connected tag=" + tag + " room=" + room + " relay=" + relay;
  };
  settings.remotePrefix = "QAM_STAGE16_PASS remote_player";
  settings.remoteCountKey = " count=";
  settings.screenshotPrefix = "QAM_STAGE16_SCREENSHOT";
  settings.resultLine = "QAM_STAGE16_RESULT PASS tag=" + probeTag;
  return RelayTestProbe::Run(std::move(settings));
}

}  // namespace Zor::DebugTools
