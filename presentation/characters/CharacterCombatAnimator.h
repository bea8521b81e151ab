#pragma once
// CharacterCombatAnimator: feeds an authored character's animator from its vitals: the "Hit" trigger when health
// drops (while alive), the "Die" trigger once at death (which also clears "Aim" for good), the bool "Aim", and the
// weight of an upper-body layer, moving linearly towards 1 while aiming and alive and towards 0 otherwise. Only
// authored content places it. Scaled frame time.
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "player/PlayerVitals.h"

namespace Zor::Presentation {

class CharacterCombatAnimator : public engine::Behaviour {
  ZOR_COMPONENT(CharacterCombatAnimator)
 public:
  /// aiming = value; "Aim" = value and not dead.
  void SetAim(bool value);
  bool IsDead() const { return dead_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Authored.
  engine::Ref<engine::Animator> animator;    ///< the first active one on this object or below when not set
  engine::Ref<Player::PlayerVitals> vitals;  ///< the first one on this object or above when not set
  int upperBodyLayer = 1;                    ///< a layer index outside the animator's layers is left alone
  float layerBlendSpeed = 8.0f;              ///< weight per second
  ZOR_FIELDS(animator, vitals, upperBodyLayer, layerBlendSpeed)

 private:
  void OnChanged(float health, float armor);
  void OnDied();

  engine::Ref<Player::PlayerVitals> subscribed_;
  bool aiming_ = false;
  bool dead_ = false;
  float previousHealth_ = 100.0f;
};

}  // namespace Zor::Presentation
