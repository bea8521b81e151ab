#pragma once
// QamCharacterLocomotionDriver: the Speed-only driver of authored characters: feeds an animator's float "Speed" from
// the planar speed of a motion source (0.45 at walking speed, 1 at running speed). Only authored content places it;
// the combat animation binding switches it off wherever it binds the combat driver. Scaled frame time.
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"

namespace Zor::BattleRoyale {

class QamCharacterLocomotionDriver : public engine::Behaviour {
  ZOR_COMPONENT(QamCharacterLocomotionDriver)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// Binds an animator and a motion source (its own node when none) and starts from speed 0.
  void Configure(engine::Animator* target, engine::Transform* source);
  /// The smoothed speed fed to "Speed", 0..1.
  float Speed01() const { return smoothedSpeed_; }

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  // Authored.
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::Transform> motionSource;
  float walkMetersPerSecond = 2.2f;  ///< planar speed that maps to 0.45
  float runMetersPerSecond = 6.2f;   ///< planar speed that maps to 1
  float smoothing = 10.0f;           ///< 1/s; at least 0.01 is used
  ZOR_FIELDS(animator, motionSource, walkMetersPerSecond, runMetersPerSecond, smoothing)

 private:
  void Restart();

  engine::Vector3 lastPosition_;
  bool initialized_ = false;
  float smoothedSpeed_ = 0.0f;
};

}  // namespace Zor::BattleRoyale
