#pragma once
// QamCombatTargetRuntime: a training dummy of the authored battlefield. It shows its vitals' health on a world-space
// label ("ENEMY  " and the health rounded up, "DOWN" once dead), swells briefly on every hit and, when its vitals die,
// switches its hit collider off and tips over by fallDegrees about its own sideways axis, for good.
#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/Collider.h"
#include "engine/render/TextMesh.h"
#include "player/PlayerVitals.h"

namespace Zor::BattleRoyale {

class QamCombatTargetRuntime : public engine::Behaviour {
  ZOR_COMPONENT(QamCombatTargetRuntime)
 public:
  /// Scale growth of a fresh hit (the dummy is at most 1 + this times its base scale).
  static constexpr float kHitSwell = 0.035f;
  /// How fast a hit's swell decays, per second (gone 1/6 s after the last hit).
  static constexpr float kHitDecay = 6.0f;

  /// Sets the vitals, the hit collider and the label.
  void Configure(Player::PlayerVitals* playerVitals, engine::Collider* colliderRef, engine::TextMesh* label);
  bool IsDead() const { return dead_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  engine::Ref<Player::PlayerVitals> vitals;
  engine::Ref<engine::Collider> hitCollider;
  engine::Ref<engine::TextMesh> healthLabel;
  float fallDegrees = 78.0f;
  float fallSpeed = 7.0f;

  ZOR_FIELDS(vitals, hitCollider, healthLabel, fallDegrees, fallSpeed)

 private:
  void Subscribe();
  void Unsubscribe();
  void RefreshLabel();
  void HandleChanged(float health, float armor);
  void HandleDamaged(float amount);
  void HandleDied();

  engine::Quaternion baseRotation_;
  engine::Quaternion deadRotation_;
  engine::Vector3 baseScale_{1.0f, 1.0f, 1.0f};
  bool dead_ = false;
  float hitKick_ = 0.0f;
  engine::Ref<Player::PlayerVitals> subscribed_;
};

}  // namespace Zor::BattleRoyale
