#pragma once
// QamCharacterAnimationRuntimeBootstrap: the persistent service that binds the combat controller to every production
// character of a match. After each load of "Match" (and at start-up when the first scene is "Match") it runs 12
// binding passes, the first one frame after the load and then every 0.25 s of real time; each pass gives every active
// node named "QAM_PRODUCTION_CHARACTER" an animator with the combat controller, a combat driver and a support-hand IK
// driver. Without the controller resource the pass switches those characters' animation off instead, leaving them to
// the procedural rig pose fallback. Passes are idempotent.
#include <memory>
#include <string_view>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

namespace Zor::BattleRoyale {

class QamCharacterAnimationRuntimeBootstrap : public engine::Behaviour {
  ZOR_COMPONENT(QamCharacterAnimationRuntimeBootstrap)
 public:
  static constexpr std::string_view ControllerResource = "Animations/QAM/Production/QAM_Character_Combat_Optimized";
  static constexpr std::string_view CharacterMarker = "QAM_PRODUCTION_CHARACTER";
  static constexpr std::string_view ObjectName = "QAM_CharacterAnimationRuntimeBootstrap";

  /// Start-up hook (once per launch, after the first scene): creates the persistent service unless its instance
  /// exists, subscribes its scene-loaded handler and starts the binding passes.
  static void Bootstrap();
  /// The live service, or empty.
  static engine::Ref<QamCharacterAnimationRuntimeBootstrap> Instance();

  /// One binding pass over the scene's production characters.
  void BindAll();
  /// The loaded combat controller, or null when the resource is missing.
  const std::shared_ptr<engine::AnimatorController>& Controller() const { return controller_; }

  void Awake() override;
  void OnDestroy() override;
  ZOR_FIELDS()

 private:
  void HandleSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void StartBindingPasses();

  std::shared_ptr<engine::AnimatorController> controller_;
  engine::EventToken sceneLoadedToken_ = 0;
};

}  // namespace Zor::BattleRoyale
