#pragma once
// QamCinematicSplashRuntime: the title stage that greets the player on every lobby visit. A persistent service made
// once per launch after the first scene load. In a "Lobby" scene (ignoring case; at once on the first scene, two
// frames after every later load) it puts the stage template "QAM/Cinematic/QamSplashStage" in front of everything as
// "QAM_CINEMATIC_SPLASH_STAGE", swaps the sky and fog for the stage's own and, every frame while the stage stands,
// deactivates the object of every other canvas and camera of the scene (inactive ones included, so ones built later
// are caught). The first press of the stage's first button dismisses it: the scene's canvases and cameras are
// activated again, the stage goes and the saved sky, fog switch, fog colour and fog density come back (the fog mode
// stays exponential squared). Leaving the lobby destroys the stage without touching the new scene's sky and fog. On
// the Linux player it also writes one screen capture for automated review, 5 s after the stage appears, through the
// engine's safe PNG write. Main thread only.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"

namespace Zor::Presentation {

class QamCinematicSplashRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamCinematicSplashRuntime)
 public:
  static constexpr std::string_view ObjectName = "QAM_CinematicSplashRuntime";
  static constexpr std::string_view StageName = "QAM_CINEMATIC_SPLASH_STAGE";
  static constexpr std::string_view StagePath = "QAM/Cinematic/QamSplashStage";
  static constexpr std::string_view SkyPath = "QAM/Cinematic/IndustrialSunsetSky";
  static constexpr std::string_view DefaultCapturePath = "/tmp/zor-lobby-runtime.png";
  static constexpr float StageFogDensity = 0.003f;
  static constexpr double CaptureDelaySeconds = 5.0;
  static constexpr double CaptureReportSeconds = 2.0;
  /// The stage's fog colour.
  static engine::Color StageFogColor() { return engine::Color(0.2f, 0.15f, 0.1f, 1.0f); }

  /// The start-up hook: once per launch, the persistent service; it installs the stage at once in a first lobby.
  static void Bootstrap();
  /// The installed service, or none.
  static engine::Ref<QamCinematicSplashRuntime> Instance();
  /// Where the review capture goes in this application (the fixed path unless a test moved it).
  static std::string CapturePath();
  /// Moves the review capture of this application (tests; never from outside input).
  static void SetCapturePathForTesting(std::string path);

  /// The stage button's handler: the first call restores the lobby and removes the stage; later calls do nothing.
  void Dismiss();
  /// Puts the stage up in a lobby not yet dismissed on this visit, without one standing.
  void TryInstall();
  /// Destroys the stage (when one stands) and forgets it; with `restoreRenderSettings` the saved sky and fog return.
  void RemoveSplash(bool restoreRenderSettings);
  /// Remembers the sky material, fog switch, fog colour and fog density.
  void SaveRenderSettings();
  /// An input event system with a pointer-and-keyboard module, so the stage's button can be pressed.
  static void EnsureEventSystem();
  /// Activates the object of every canvas and camera of the scene outside the stage.
  void RestoreLobbyObjects();

  /// The stage standing, or none.
  engine::Ref<engine::GameObject> root;
  std::shared_ptr<engine::Material> previousSkybox;
  bool previousFog = false;
  engine::Color previousFogColor;
  float previousFogDensity = 0.0f;
  /// Set once the player dismissed the stage on this lobby visit.
  bool dismissed = false;

  void Awake() override;
  void OnDestroy() override;

  bool HasFieldTable() const override { return true; }
  void CopyFieldsFrom(const engine::Component& other, const engine::CloneMap& map) override {
    CopyBaseFields(other, map);
  }

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  /// Sets the objects of the scene's canvases and cameras outside the stage active or inactive.
  void SetLobbyObjectsActive(bool active);
  engine::Routine InstallDelayed();
  engine::Routine HoldExclusive();
  engine::Routine CapturePreview();
  bool subscribed_ = false;
};

}  // namespace Zor::Presentation
