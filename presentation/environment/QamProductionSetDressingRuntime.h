#pragma once
// Zor::Presentation::QamProductionSetDressingRuntime: places the authored set dressing of the match (two houses, a
// village, a car, a tank, a helicopter and five fence pieces) around `Center` under "QAM_PRODUCTION_SET_DRESSING",
// once per "Match" load, one frame plus 0.5 s of real time after it. One persistent instance,
// "QAM_ProductionSetDressingRuntime".
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::Presentation {

class QamProductionSetDressingRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamProductionSetDressingRuntime)
 public:
  static constexpr std::string_view RootName = "QAM_PRODUCTION_SET_DRESSING";
  static constexpr engine::Vector3 Center{0.0f, 0.0f, 76.0f};
  static constexpr double BuildDelaySeconds = 0.5;

  /// Start-up hook (after the first scene): creates the persistent instance unless one exists and builds the scene's.
  static void Bootstrap();
  static QamProductionSetDressingRuntime* Instance();

  /// Creates the root and spawns every piece, unless an active root exists; logs the number of children.
  static void Build();
  /// Instantiates the template at `position` turned by `yaw` degrees under `parent` as "QAM_STAGE3_" + `name`; a
  /// missing template is logged.
  static void Spawn(engine::Transform* parent, std::string_view resourcePath, std::string_view name,
                    const engine::Vector3& position, float yaw);

  void OnDestroy() override;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void StartBuild();
};

}  // namespace Zor::Presentation
