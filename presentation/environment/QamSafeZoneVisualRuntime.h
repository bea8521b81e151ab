#pragma once
// Zor::Presentation::QamSafeZoneVisualRuntime: draws the match's safe zone as two flat world-space line rings at
// 0.42 m: the current circle, and the target circle while the zone is about to shrink or shrinking. It binds the
// scene's safe-zone controller within 8 s of a "Match" load, redraws at most every 0.08 s after the zone reports a
// change, and removes the rings at the next scene load. One persistent instance, "QAM_SafeZoneVisualRuntime".
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/render/LineRenderer.h"
#include "match/SafeZoneController.h"

namespace Zor::Presentation {

class QamSafeZoneVisualRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamSafeZoneVisualRuntime)
 public:
  static constexpr int Segments = 128;

  /// Start-up hook: creates the persistent instance unless one exists, and starts binding in the current scene.
  static void Bootstrap();
  static QamSafeZoneVisualRuntime* Instance();

  /// Places `ring` on a flat circle at height 0.42: Segments + 1 points from angle 0, the last closing the circle.
  static void PlaceRing(engine::LineRenderer& ring, const engine::Vector3& centre, float radius);

  void LateUpdate() override;
  void OnDestroy() override;

  engine::Ref<BattleRoyale::SafeZoneController> zone;
  engine::Ref<engine::LineRenderer> currentRing;
  engine::Ref<engine::LineRenderer> nextRing;
  bool dirty = true;
  float nextRefreshAt = 0.0f;

  ZOR_FIELDS(dirty, nextRefreshAt)

 private:
  void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);
  void OnZoneChanged();
  void Unbind();
  void StartBinding();
  engine::Routine Bind();
  void Redraw();
  static engine::LineRenderer* CreateRing(std::string_view name, const engine::Color& colour, float width);

  engine::RoutineHandle binding_;
};

}  // namespace Zor::Presentation
