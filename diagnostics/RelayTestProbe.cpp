/*
 * Drives a relay check from a loaded match scene to a log verdict. Run is a coroutine with three
 * stages, each with its own deadline: find the local player and place it, wait for the connection,
 * wait for a remote player. A stage that times out logs an error and ends the routine, so later
 * lines appear only after the earlier stages got through. PlaceOnGround uses TryEnvironmentGround
 * for the height, and the remaining methods read the environment and get the match scene loaded.
 */
#include "diagnostics/RelayTestProbe.h"

#include "engine/core/Time.h"
#include "engine/os/Environment.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/ScreenCapture.h"
#include "engine/text/Text.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchParticipant.h"
#include "match/ParachuteController.h"
#include "networking/CloudflareWebSocketTransport.h"
#include "networking/MatchNetworkRuntimeInstaller.h"
#include "networking/NetworkSessionManager.h"
#include "networking/RemotePlayerProxy.h"

namespace Zor::DebugTools {
namespace {

double Now() { return engine::Time::realtimeSinceStartup(); }

// A proxy that exists but is inactive, itself or through a parent, does not count as a player who
// has shown up.
int ActiveRemotePlayers() {
  int count = 0;
  for (auto* proxy : engine::FindObjectsOfType<Networking::RemotePlayerProxy>())
    if (proxy->gameObject()->activeInHierarchy()) ++count;
  return count;
}

}  // namespace

bool RelayTestProbe::Switch(std::string_view variable) {
  // The value is compared untrimmed, so " 1" and "01" are off, as is an unset variable.
  const auto value = engine::Environment::Get(variable);
  return value && *value == "1";
}

std::string RelayTestProbe::Read(std::string_view variable) { return engine::Environment::GetOr(variable, ""); }

bool RelayTestProbe::TryEnvironmentGround(const engine::Transform* environment, float x, float z, float& y) {
  y = 0;
  if (!environment) return false;
  // The ray runs from y 40 down to y -40. All hits are needed, because the first one may be a roof
  // or belong to another object.
  const auto hits = engine::Physics::RaycastAll(engine::Vector3(x, 40.0f, z), engine::Vector3(0, -1, 0), 80.0f,
                                                engine::LayerMask::Everything(),
                                                engine::QueryTriggerInteraction::Ignore);
  bool found = false;
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.collider || !hit.collider->transform()->IsChildOf(environment)) continue;
    // A normal y of 0.7 is a slope of about 45 degrees; a 60 degree slope has 0.5 and is skipped.
    // The height limit drops roofs, so with surfaces at 0.2 and 6 the answer is 0.2.
    if (hit.normal.y < 0.7f || hit.point.y > 5.0f) continue;
    // Takes the maximum explicitly, so the result does not depend on the order of the hits.
    if (!found || hit.point.y > y) y = hit.point.y;
    found = true;
  }
  if (!found) y = 0;
  return found;
}

void RelayTestProbe::PlaceOnGround(engine::GameObject& player, bool secondSpot) {
  // The player leaves the plane and the parachute state first, so neither still holds it when the
  // body is detached and moved.
  if (auto* passenger = player.GetComponent<BattleRoyale::DropPlanePassenger>(); passenger && passenger->IsAboard())
    passenger->Jump();
  if (auto* parachute = player.GetComponent<BattleRoyale::ParachuteController>()) parachute->ResetToGrounded();
  engine::Transform* body = player.transform();
  body->SetParent(nullptr, true);
  auto* controller = player.GetComponent<engine::CharacterController>();
  // Remembered so that a controller that was already off stays off after the move.
  const bool controllerWasEnabled = controller && controller->enabled();
  if (controller) controller->SetEnabled(false);
  const float z = secondSpot ? kSecondSpotZ : kFirstSpotZ;
  float height = kFallbackHeight;
  float ground = 0;
  if (engine::GameObject* root = engine::GameObject::Find(kEnvironmentRootName);
      root && TryEnvironmentGround(root->transform(), kSpotX, z, ground))
    height = ground + kFootOffset;
  body->SetPositionAndRotation(engine::Vector3(kSpotX, height, z),
                               engine::Quaternion::Euler(0.0f, secondSpot ? 180.0f : 0.0f, 0.0f));
  if (controller) controller->SetEnabled(controllerWasEnabled);
  // Brings the new pose into the physics world at once, so queries made before its next step do
  // not see the old place.
  engine::Physics::SyncTransforms();
}

engine::Routine RelayTestProbe::EnsureMatchScene(bool (*enabled)()) {
  co_await engine::NextFrame();
  if (enabled() && !engine::EqualsIgnoreCase(engine::SceneManager::GetActiveScene().name(), "Match"))
    engine::SceneManager::LoadScene("Match");
}

// The settings are taken by value so that they live in the coroutine's own frame; a reference
// could dangle after the first wait.
engine::Routine RelayTestProbe::Run(RelayTestProbeSettings settings) {
  // The local player.
  BattleRoyale::MatchParticipant* local = nullptr;
  const double playerDeadline = Now() + settings.localPlayerWait;
  while (true) {
    local = Networking::MatchNetworkRuntimeInstaller::FindLocalParticipant();
    // The deadline is checked after the lookup, so even a wait of zero looks once.
    if (local || Now() >= playerDeadline) break;
    co_await engine::WaitForSecondsRealtime(0.1);
  }
  if (!local) {
    engine::Log::Error(settings.failPrefix + "local_player_missing" + settings.subject);
    co_return;
  }
  PlaceOnGround(*local->gameObject(), settings.secondSpot);

  // The relay connection.
  engine::Ref<Networking::CloudflareWebSocketTransport> transport;
  engine::Ref<Networking::NetworkSessionManager> session;
  const double connectDeadline = Now() + settings.connectWait;
  while (true) {
    if (!transport) transport = engine::FindObjectOfType<Networking::CloudflareWebSocketTransport>();
    if (settings.needsSessionManager && !session)
      session = engine::FindObjectOfType<Networking::NetworkSessionManager>();
    const bool waiting =
        !transport || !transport->IsConnected() || (settings.needsSessionManager && !session);
    // Comes before the deadline check, so the last pass still calls the installer if it is
    // waiting.
    if (settings.installEveryPass || waiting) Networking::MatchNetworkRuntimeInstaller::EnsureInstalled();
    if (!waiting || Now() >= connectDeadline) break;
    co_await engine::WaitForSecondsRealtime(0.15);
  }
  if (!transport || !transport->IsConnected()) {
    engine::Log::Error(settings.failPrefix + "relay_not_connected" + settings.subject);
    co_return;
  }
  engine::Log::Info(settings.connectedLine(transport->RelayBaseUrl()));

  // A remote player.
  int remotes = 0;
  // Each stage's deadline starts when the stage does. With waits of 45, 35 and 25 s a run can take
  // about 105 s before it reports a missing remote player.
  const double remoteDeadline = Now() + settings.remoteWait;
  while (true) {
    remotes = ActiveRemotePlayers();
    if (remotes > 0 || Now() >= remoteDeadline) break;
    co_await engine::WaitForSecondsRealtime(0.15);
  }
  if (remotes == 0) {
    engine::Log::Error(settings.failPrefix + "remote_player_missing" + settings.subject);
    co_return;
  }
  engine::Log::Info(settings.remotePrefix + settings.subject + settings.remoteCountKey + std::to_string(remotes));

  // This pause happens with or without a screenshot, so the result line comes at least 1.2 s after
  // the remote player's line.
  co_await engine::WaitForSecondsRealtime(1.2);
  if (!engine::IsBlank(settings.screenshotPath)) {
    // A failed write logs its own error; the line follows either way.
    engine::ScreenCapture::CaptureScreenshot(settings.screenshotPath);
    engine::Log::Info(settings.screenshotPrefix + settings.subject + " path=" + settings.screenshotPath);
  }
  if (!settings.resultLine.empty()) engine::Log::Info(settings.resultLine);
}

}  // namespace Zor::DebugTools
