#pragma once
// DirectionalCueRuntime: short-lived arrows round the screen centre that point toward players the local player
// cannot see: the near arrow toward each remote footstep heard (within 32 m, for 0.72 s) and the far arrow toward
// each remote gunshot played (within 120 m, for 1.05 s). Height is ignored. One arrow of each kind: a new cue moves
// and restarts it. Lives on its own object "QAM_DirectionalCueRuntime" with its canvas "QAM_DirectionalCueCanvas"
// (sort order 94, display only) as a child; destroys its own object once the active scene is not "Match". Cues
// before the local player is known are dropped. Main thread only; subscribed to both sources while enabled.
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Text.h"

namespace Zor::Hud {

class DirectionalCueRuntime : public engine::Behaviour {
  ZOR_COMPONENT(DirectionalCueRuntime)
 public:
  static constexpr std::string_view kObjectName = "QAM_DirectionalCueRuntime";
  static constexpr std::string_view kCanvasName = "QAM_DirectionalCueCanvas";
  static constexpr int kSortingOrder = 94;
  /// Distance of each arrow from the canvas centre, reference pixels.
  static constexpr float kNearRadius = 155.0f;
  static constexpr float kFarRadius = 205.0f;
  /// Sources closer than this (metres, horizontally) show nothing.
  static constexpr float kMinimumDistance = 0.25f;
  static constexpr float kResolveInterval = 0.5f;

  /// Start-up hook: in the scene "Match" (ignoring case) without a cue component, creates its object with one.
  static void Install();

  /// Points the near arrow at a footstep; false when it shows nothing.
  bool ShowNear(const engine::Vector3& position);
  /// Points the far arrow at a gunshot; false when it shows nothing.
  bool ShowFar(const engine::Vector3& position);
  /// Places and shows one arrow toward `source` when it lies 0.25 m to `maxDistance` away horizontally.
  bool TryShow(engine::Text* arrow, const engine::Vector3& source, float maxDistance, float radius);
  /// Handlers of the remote footstep event (the speed is not used) and of the remote gunshot event.
  void OnNearCue(engine::Vector3 position, float speed);
  void OnFarCue(engine::Vector3 position);

  /// Both arrows exist.
  bool HasUi() const { return nearArrow && farArrow; }
  int NearCueCount() const { return nearCueCount_; }
  int FarCueCount() const { return farCueCount_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  float nearRange = 32.0f;    ///< metres
  float farRange = 120.0f;    ///< metres
  float nearSeconds = 0.72f;  ///< unscaled seconds a near cue stays
  float farSeconds = 1.05f;   ///< unscaled seconds a far cue stays
  engine::Ref<engine::Transform> localPlayer;
  engine::Ref<engine::Text> nearArrow;
  engine::Ref<engine::Text> farArrow;

  ZOR_FIELDS(nearRange, farRange, nearSeconds, farSeconds, localPlayer, nearArrow, farArrow)

 private:
  void BuildCanvas();
  void FindLocalPlayer();

  float nearUntil_ = 0.0f;
  float farUntil_ = 0.0f;
  float nextResolve_ = 0.0f;
  int nearCueCount_ = 0;
  int farCueCount_ = 0;
};

}  // namespace Zor::Hud
