/*
 * Turns health events into "Hit" and "Die" triggers and the aim state into an animator flag plus a
 * gradual layer weight. Death overrides aiming: once dead_ is set, both the flag and the target
 * weight stay at zero whatever SetAim is given.
 */
#include "presentation/characters/CharacterCombatAnimator.h"

#include "engine/math/Mathf.h"
#include "player/PlayerVitals.h"

namespace Zor::Presentation {

void CharacterCombatAnimator::Awake() {
  if (!animator) animator = GetComponentInChildren<engine::Animator>(false);
  if (!vitals) vitals = GetComponentInParent<Player::PlayerVitals>(true);
  previousHealth_ = vitals ? vitals->Health() : 100.0f;
}

void CharacterCombatAnimator::OnEnable() {
  if (!vitals || subscribed_) return;
  // Remembers the object actually subscribed to, so OnDisable detaches from that one even if
  // `vitals` has been reassigned.
  subscribed_ = vitals;
  vitals->Changed.Add(this, &CharacterCombatAnimator::OnChanged);
  vitals->Died.Add(this, &CharacterCombatAnimator::OnDied);
}

void CharacterCombatAnimator::OnDisable() {
  if (subscribed_) {
    subscribed_->Changed.Remove(this, &CharacterCombatAnimator::OnChanged);
    subscribed_->Died.Remove(this, &CharacterCombatAnimator::OnDied);
  }
  subscribed_.reset();
}

void CharacterCombatAnimator::SetAim(bool value) {
  aiming_ = value;
  if (animator) animator->SetBool("Aim", value && !dead_);
}

void CharacterCombatAnimator::OnChanged(float health, float) {
  // Only a drop that leaves some health counts as a hit: 80 to 60 triggers it, 60 to 80 does not,
  // and a drop to 0 is left to OnDied.
  if (!dead_ && health > 0.0f && health < previousHealth_ && animator) animator->SetTrigger("Hit");
  previousHealth_ = health;
}

void CharacterCombatAnimator::OnDied() {
  if (dead_) return;
  aiming_ = false;
  dead_ = true;
  if (animator) {
    animator->SetBool("Aim", false);
    animator->SetTrigger("Die");
  }
}

void CharacterCombatAnimator::Update() {
  if (!animator || upperBodyLayer < 0 || upperBodyLayer >= animator->layerCount()) return;
  const float current = animator->GetLayerWeight(upperBodyLayer);
  // The weight changes linearly; at a layerBlendSpeed of 4 the full way takes a quarter of a
  // second.
  animator->SetLayerWeight(upperBodyLayer, engine::Mathf::MoveTowards(current, aiming_ && !dead_ ? 1.0f : 0.0f,
                                                                      layerBlendSpeed * engine::Time::deltaTime()));
}

}  // namespace Zor::Presentation
