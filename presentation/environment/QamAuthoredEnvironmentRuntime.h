#pragma once
// Zor::Presentation::QamAuthoredEnvironmentRuntime: composes the look of every "Match" load from authored content.
// The battlefield template becomes the marked environment root "QAM_PRODUCTION_ENVIRONMENT" (a marked root the scene
// carries is kept, an unmarked one replaced), and the sky material, three-colour ambient light, fog, sun and a camera
// fill light are set; a second pass one frame plus 0.35 s later repeats that and hides the safety ground's renderers.
// One persistent instance, "QAM_AuthoredEnvironmentRuntime".
#include <string_view>

#include "engine/core/Engine.h"

namespace engine {
class Camera;
}

namespace Zor::Presentation {

class QamAuthoredEnvironmentRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamAuthoredEnvironmentRuntime)
 public:
  static constexpr std::string_view EnvironmentPath = "QAM/Environment/VorudodoBattlefield";
  static constexpr std::string_view SkyPath = "QAM/Environment/IndustrialSunsetSky";
  static constexpr std::string_view RootName = "QAM_PRODUCTION_ENVIRONMENT";
  static constexpr double SecondPassDelaySeconds = 0.35;

  /// Start-up hook (after the first scene): creates the persistent instance unless one exists and composes the scene.
  static void Bootstrap();
  static QamAuthoredEnvironmentRuntime* Instance();

  /// Keeps a marked root; else destroys an unmarked one and instantiates the battlefield as the marked root.
  static void EnsureEnvironment();
  /// Sky, ambient light, fog, sun, the main camera's clear mode and fill light; then the environment is recomputed.
  static void ApplyAtmosphere();
  /// The camera's child "QAM_AuthoredCameraFill" (created when missing) with its spot light; nothing for none.
  static void EnsureCameraFillLight(engine::Camera* cam);
  /// Switches off every renderer under the active "RuntimeSafetyGround" (inactive included); colliders stay.
  static void HideSafetyGroundVisual();

  void OnDestroy() override;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine Compose();
};

}  // namespace Zor::Presentation
