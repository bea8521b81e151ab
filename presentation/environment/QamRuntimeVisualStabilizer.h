#pragma once
// Zor::Presentation::QamRuntimeVisualStabilizer: fits every production weapon model once to a fixed longest side,
// stamps every production character model, and keeps the safety ground's renderers hidden. One persistent instance,
// "QAM_RuntimeVisualStabilizer", runs 24 passes 0.2 s apart after each "Match" load, the first at once.
#include "engine/core/Engine.h"
#include "engine/math/Bounds.h"

namespace Zor::Presentation {

class QamRuntimeVisualStabilizer : public engine::Behaviour {
  ZOR_COMPONENT(QamRuntimeVisualStabilizer)
 public:
  static constexpr float TargetCharacterHeight = 1.82f;
  static constexpr float TargetWeaponLongestSide = 0.82f;
  static constexpr int PassCount = 24;
  static constexpr float PassInterval = 0.2f;

  /// Start-up hook: creates the persistent instance unless one exists and starts its passes.
  static void Bootstrap();
  /// The running service, or null.
  static QamRuntimeVisualStabilizer* Instance();

  /// One pass: the safety ground hidden, characters stamped, unstamped weapon models fitted.
  static void Stabilize();
  /// Scales a weapon model once so its longest side is 0.82 m (factor clamped to 0.02..20) and stamps it; nothing
  /// without finite bounds.
  static void FitWeapon(engine::GameObject& root);
  /// Every renderer under the active "RuntimeSafetyGround" off.
  static void HideSafetyGroundRenderer();
  /// The union of the finite world bounds of every renderer under `root`, enabled or not.
  static bool TryBounds(const engine::GameObject& root, engine::Bounds& combined);

  void OnDestroy() override;

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  engine::Routine Passes();
};

}  // namespace Zor::Presentation
