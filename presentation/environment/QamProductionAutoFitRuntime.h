#pragma once
// Zor::Presentation::QamProductionAutoFitRuntime: scales the production models to target sizes measured from their
// renderer bounds, stands lying character models upright and puts their feet on the owner's origin. One persistent
// instance, "QAM_ProductionAutoFit", runs 24 passes 0.25 s apart after each "Match" load.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Bounds.h"

namespace Zor::Presentation {

class QamProductionAutoFitRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamProductionAutoFitRuntime)
 public:
  /// Which size a fit measures: the height, the larger of width and depth, or the largest of the three.
  enum class Axis { Y = 0, XZ = 1, Max = 2 };

  static constexpr float TargetCharacterHeight = 1.82f;
  static constexpr int PassCount = 24;
  static constexpr float PassInterval = 0.25f;

  /// Start-up hook: creates the persistent instance unless one exists and starts its passes.
  static void Bootstrap();
  /// The running service, or null.
  static QamProductionAutoFitRuntime* Instance();

  /// One pass: the characters, then the plane, parachute, vehicle and weapon models.
  static void ApplyAll();
  /// Every "QAM_PRODUCTION_CHARACTER": upright, 1.82 m high, feet on the owner's origin when within 2.75 m.
  static void FitCharacters();
  /// Every object named `markerName` (inactive included) with bounds scaled towards `targetSize` along `axis`.
  static void FitByName(std::string_view markerName, float targetSize, Axis axis, float minScale, float maxScale,
                        bool alignBottomToOwner);
  /// Multiplies the local scale by targetSize / currentSize clamped to [minScale, maxScale] unless that is within
  /// 1.5% of 1; nothing for a size <= 0.001.
  static void NormalizeScale(engine::Transform& t, float currentSize, float targetSize, float minScale,
                             float maxScale);
  /// The union of the world bounds of every enabled renderer under `root` (inactive objects included).
  static bool TryGetWorldBounds(const engine::GameObject& root, engine::Bounds& bounds);
  /// The size of `bounds` along `axis`.
  static float SizeForAxis(const engine::Bounds& bounds, Axis axis);

  void OnDestroy() override;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine Passes();
};

}  // namespace Zor::Presentation
