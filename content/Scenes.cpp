/*
 * Assembles the game's scenes and registers their builders by name with the scene manager. A scene
 * is built by calling small functions that each create a few objects and attach components; most
 * of the behaviour lives in those components. The match scene combines world, navigation,
 * networking, overlays and voice, while the lobby needs only a camera and a light. MatchStageLog
 * is the one component defined here: it listens to the match systems and writes their progress to
 * the log.
 */
#include "content/Scenes.h"

#include "content/AuthoredBattlefieldContent.h"
#include "content/BotContent.h"
#include "content/IslandNavMesh.h"
#include "content/NetworkContent.h"
#include "content/VoiceContent.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/text/Format.h"
#include "hud/DirectionalCueRuntime.h"
#include "hud/KillFeedController.h"
#include "hud/NearbyLootPanelRuntime.h"
#include "hud/OpticOverlayRuntime.h"
#include "hud/RuntimeBackpackPanel.h"
#include "hud/RuntimeMiniMapInstaller.h"
#include "hud/RuntimeSpectatorController.h"
#include "hud/SquadDropFollowHudRuntime.h"
#include "hud/SquadTeamHudRuntime.h"
#include "match/DropPlaneController.h"
#include "match/DropPlanePassenger.h"
#include "match/ParachuteController.h"
#include "match/SafeZoneController.h"
#include "networking/AuthoritativeWorldClockSync.h"
#include "networking/NetworkThrowableRuntime.h"
#include "networking/QamAuthorityTrialRuntime.h"

namespace Zor::Content {

namespace {

using BattleRoyale::SafeZoneController;

// Spells out a phase state for the log. There is no default case, so a compiler can warn when a
// new state is added, and a value outside the enumeration ends up as "?".
std::string StateName(SafeZoneController::PhaseState state) {
  switch (state) {
    case SafeZoneController::PhaseState::Waiting:
      return "Waiting";
    case SafeZoneController::PhaseState::Shrinking:
      return "Shrinking";
    case SafeZoneController::PhaseState::Complete:
      return "Complete";
  }
  return "?";
}

// Formats with one decimal and adds no unit, so callers also use it for seconds and damage and
// append their own text.
std::string Metres(float v) { return engine::FormatFixed(v, 1); }

/// Authored stand-in: reports the match's stages (zone plan and phases, plane, boarding, jump, landing) to the log, so
/// a headless run shows the match coming to life.
class MatchStageLog : public engine::Behaviour {
  ZOR_COMPONENT(MatchStageLog)
 public:
  // Looks up each match system once and reports its current state before listening for changes.
  // Every lookup may come back empty, in which case that part is left out of the log. An object
  // created after this point is not picked up later.
  void Start() override {
    if (auto* zone = engine::FindObjectOfType<SafeZoneController>()) {
      // Stored before the first report, because Phase reads the radii and the target through this
      // reference.
      zone_ = zone;
      // The plan may not exist yet; then the phase table is skipped and only the current phase is
      // reported.
      if (const auto& plan = zone->Plan()) {
        for (std::size_t i = 0; i < plan->phases.size(); ++i) {
          const auto& p = plan->phases[i];
          Say("zone plan phase " + std::to_string(i) + ": wait " + Metres(p.waitSeconds) + " s, shrink " +
              Metres(p.shrinkSeconds) + " s to x" + engine::FormatFixed(p.radiusFactor, 2) + " radius, " +
              Metres(p.damagePerSecond) + " damage/s outside");
        }
      }
      // The phase already running is reported by hand, as the subscription on the next line covers
      // only later changes. Subscribing afterwards also keeps it from being reported twice.
      Phase(zone->PhaseIndex(), zone->State(), zone->StateTimeRemaining());
      zone->PhaseChanged.Add(this, &MatchStageLog::Phase);
    }
    if (auto* plane = engine::FindObjectOfType<BattleRoyale::DropPlaneController>()) {
      plane_ = plane;
      Say("plane " + std::string(plane->IsFlying() ? "flying" : "idle") + ", route " +
          Metres(plane->EstimatedRouteDuration()) + " s");
      plane->RouteFinished.Add(this, &MatchStageLog::RouteFinished);
    }
    if (auto* passenger = engine::FindObjectOfType<BattleRoyale::DropPlanePassenger>()) {
      passenger_ = passenger;
      Say(passenger->IsAboard() ? "local player aboard the plane" : "local player on the ground");
    }
    // Only the landing event matters here, so no reference to the parachute is kept.
    if (auto* chute = engine::FindObjectOfType<BattleRoyale::ParachuteController>()) {
      chute->Landed.Add(this, &MatchStageLog::Landed);
    }
  }
  // The jump is found by polling. The flag makes it a single report although HasJumped may stay
  // true on later frames, and the height is the one read in the frame that first sees it.
  void Update() override {
    auto* passenger = passenger_.get();
    if (passenger && passenger->HasJumped() && !jumpReported_) {
      jumpReported_ = true;
      Say("local player jumped at height " + Metres(passenger->transform()->position().y) + " m");
    }
  }
  ZOR_FIELDS()

 private:
  static void Say(const std::string& text) { engine::Log::Info("ZOR Match stage: " + text); }
  // Serves both as the event handler and as the direct call in Start. With made-up values a line
  // reads "zone phase 0 Waiting 30.0 s, radius 90.0 -> 45.0 at (5.0, -3.0)", where the pair is the
  // target centre's x and z.
  void Phase(int index, SafeZoneController::PhaseState state, float seconds) {
    auto* zone = zone_.get();
    std::string text = "zone phase " + std::to_string(index) + " " + StateName(state) + " " + Metres(seconds) + " s";
    // A completed zone has no next circle to announce, so its line ends after the seconds.
    if (zone && state != SafeZoneController::PhaseState::Complete) {
      text += ", radius " + Metres(zone->CurrentRadius()) + " -> " + Metres(zone->TargetRadius()) + " at (" +
              Metres(zone->TargetCenter().x) + ", " + Metres(zone->TargetCenter().z) + ")";
    }
    Say(text);
  }
  void RouteFinished() { Say("plane reached the end of its route"); }
  void Landed() { Say("local player landed"); }

  engine::Ref<SafeZoneController> zone_;
  engine::Ref<BattleRoyale::DropPlaneController> plane_;
  engine::Ref<BattleRoyale::DropPlanePassenger> passenger_;
  bool jumpReported_ = false;
};

/// Authored stand-ins of the match scene: the stage log. The scene carries no drop plane, so the match scene
/// assembler flies its own route.
void AddMatchStandIns() { engine::GameObject::Create("MatchStageLog")->AddComponent<MatchStageLog>(); }

/// The match screen's self-installing overlays as the authored scene carries them, so a match entered from the lobby
/// has them too (their start-up hooks act only when the application starts in "Match").
void AddMatchHud() {
  // Object names come from each component's own constant, so a rename there carries through to the
  // scene without a change here.
  engine::GameObject::Create(std::string(Hud::KillFeedController::kObjectName))
      ->AddComponent<Hud::KillFeedController>();
  engine::GameObject::Create(std::string(Hud::DirectionalCueRuntime::kObjectName))
      ->AddComponent<Hud::DirectionalCueRuntime>();
  engine::GameObject::Create(std::string(Hud::OpticOverlayRuntime::kObjectName))
      ->AddComponent<Hud::OpticOverlayRuntime>();
  engine::GameObject::Create(std::string(Hud::RuntimeSpectatorController::kObjectName))
      ->AddComponent<Hud::RuntimeSpectatorController>();
  engine::GameObject::Create(std::string(Hud::NearbyLootPanelRuntime::kObjectName))
      ->AddComponent<Hud::NearbyLootPanelRuntime>();
  engine::GameObject::Create(std::string(Hud::RuntimeBackpackPanel::kObjectName))
      ->AddComponent<Hud::RuntimeBackpackPanel>();
  engine::GameObject::Create(std::string(Hud::SquadDropFollowHudRuntime::kObjectName))
      ->AddComponent<Hud::SquadDropFollowHudRuntime>();
  engine::GameObject::Create(std::string(Hud::SquadTeamHudRuntime::kObjectName))
      ->AddComponent<Hud::SquadTeamHudRuntime>();
  engine::GameObject::Create(std::string(Hud::RuntimeMiniMapInstaller::kObjectName))
      ->AddComponent<Hud::RuntimeMiniMapInstaller>();
}

/// The relay's world clock and the grenade replication, so a match entered from the lobby has them too (offline the
/// clock takes no world state and the grenades bind no transport).
void AddMatchNetworking() {
  engine::GameObject::Create(Networking::AuthoritativeWorldClockSync::kObjectName)
      ->AddComponent<Networking::AuthoritativeWorldClockSync>();
  engine::GameObject::Create(Networking::NetworkThrowableRuntime::kObjectName)
      ->AddComponent<Networking::NetworkThrowableRuntime>();
}

}  // namespace

void AddCameraAndLight() {
  auto* camera = engine::GameObject::Create("Main Camera");
  // The tag, rather than the object's name, marks this as the main camera.
  camera->SetTag("MainCamera");
  camera->transform()->SetPosition(engine::Vector3(0, 1, -10));
  camera->AddComponent<engine::Camera>();
  camera->AddComponent<engine::AudioListener>();  // sound is heard from the camera
  auto* light = engine::GameObject::Create("Directional Light");
  light->transform()->SetRotation(engine::Quaternion::Euler(50, -30, 0));
  auto sun = light->AddComponent<engine::Light>();
  sun->SetType(engine::LightType::Directional);
  // A directional light is not the sun by itself; the render settings have to be told which light
  // plays that part.
  engine::RenderSettings::SetSun(sun.get());
}

// Builds the whole match scene synchronously. The resources that these steps load, such as the
// cosmetic catalog read by AddMatchNetworkObjects, must be registered beforehand. Each step adds
// new objects without looking for old ones, so a second call in the same scene would duplicate
// them.
void BuildMatchScene() {
  AddCameraAndLight();
  AddMatchWorld();
  AddIslandNavMesh();
  AddMatchNetworkObjects();
  AddMatchStandIns();
  AddMatchHud();
  AddMatchNetworking();
  AddMatchVoice();
}

// Stores builders under scene names and creates no objects itself. The names are what scene
// loading refers to, so changing one means changing those who load it.
void RegisterScenes() {
  engine::SceneManager::RegisterScene("Lobby", [] { AddCameraAndLight(); });
  engine::SceneManager::RegisterScene("Match", [] { BuildMatchScene(); });
  // The combat trial arena builds its own screen, camera and sun.
  engine::SceneManager::RegisterScene("AuthorityTrial", [] {
    // A single runtime object is enough, and AddCameraAndLight is left out so that the arena does
    // not end up with two cameras and two suns.
    engine::GameObject::Create("AuthorityTrialRuntime")->AddComponent<Networking::QamAuthorityTrialRuntime>();
  });
  engine::SceneManager::RegisterScene(kAuthoredBattlefieldScene, [] { BuildAuthoredBattlefieldScene(); });
}

}  // namespace Zor::Content
