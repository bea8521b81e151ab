/*
 * Turns the events of a set of vitals into a health label, a short swell on each hit and a fall on
 * death. The damage and death handlers set hitKick_ and dead_, and Update plays these out frame by
 * frame against the pose saved in Awake. subscribed_ holds the vitals whose events are attached,
 * apart from the public vitals field, so the handlers can still be removed after that field has
 * changed.
 */
#include "player/authored/QamCombatTargetRuntime.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/text/Format.h"

namespace Zor::BattleRoyale {

void QamCombatTargetRuntime::Configure(Player::PlayerVitals* playerVitals, engine::Collider* colliderRef,
                                       engine::TextMesh* label) {
  Unsubscribe();
  vitals = playerVitals;
  hitCollider = colliderRef;
  healthLabel = label;
  // A disabled target stays detached here; OnEnable attaches it later.
  if (isActiveAndEnabled()) Subscribe();
  RefreshLabel();
}

void QamCombatTargetRuntime::Awake() {
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
  if (!hitCollider) hitCollider = GetComponent<engine::Collider>();
  baseRotation_ = transform()->rotation();
  baseScale_ = transform()->localScale();
  // Multiplying the tilt on the right applies it in the dummy's own axes. fallDegrees is read only
  // here, so changing it after Awake has no effect.
  deadRotation_ = baseRotation_ * engine::Quaternion::Euler(fallDegrees, 0.0f, 0.0f);
  RefreshLabel();
}

void QamCombatTargetRuntime::OnEnable() {
  if (!vitals) vitals = GetComponent<Player::PlayerVitals>();
  Subscribe();
}

void QamCombatTargetRuntime::OnDisable() { Unsubscribe(); }

void QamCombatTargetRuntime::Subscribe() {
  Player::PlayerVitals* v = vitals;
  // Returning when already attached to these vitals keeps a second call from adding each handler
  // twice.
  if (!v || subscribed_.get() == v) return;
  Unsubscribe();
  v->Changed.Add(this, &QamCombatTargetRuntime::HandleChanged);
  v->Damaged.Add(this, &QamCombatTargetRuntime::HandleDamaged);
  v->Died.Add(this, &QamCombatTargetRuntime::HandleDied);
  subscribed_ = v;
}

void QamCombatTargetRuntime::Unsubscribe() {
  if (Player::PlayerVitals* v = subscribed_) {
    v->Changed.Remove(this, &QamCombatTargetRuntime::HandleChanged);
    v->Damaged.Remove(this, &QamCombatTargetRuntime::HandleDamaged);
    v->Died.Remove(this, &QamCombatTargetRuntime::HandleDied);
  }
  subscribed_ = nullptr;
}

void QamCombatTargetRuntime::RefreshLabel() {
  engine::TextMesh* label = healthLabel;
  const Player::PlayerVitals* v = vitals;
  if (!label || !v) return;
  // Rounding up keeps a living dummy from showing 0: health 0.4 reads "ENEMY  1".
  label->SetText(v->IsAlive() ? "ENEMY  " + std::to_string(engine::Mathf::CeilToInt(v->Health())) : "DOWN");
}

void QamCombatTargetRuntime::HandleChanged(float /*health*/, float /*armor*/) { RefreshLabel(); }

void QamCombatTargetRuntime::HandleDamaged(float amount) {
  // A hit resets the kick to 1 instead of adding to it, so rapid hits cannot pile up the swell.
  hitKick_ = 1.0f;
  RefreshLabel();
  const Player::PlayerVitals* v = vitals;
  engine::Log::Info("QAM_TARGET_HIT name=" + gameObject()->name() + " damage=" + engine::FormatFloat(amount) +
                    " hp=" + engine::FormatFloat(v ? v->Health() : 0.0f));
}

void QamCombatTargetRuntime::HandleDied() {
  // Nothing here clears dead_ again, so health restored later changes the label but neither raises
  // the dummy nor switches its collider back on.
  dead_ = true;
  engine::Log::Info("QAM_TARGET_DOWN name=" + gameObject()->name());
  if (engine::Collider* c = hitCollider) c->SetEnabled(false);
  if (engine::TextMesh* label = healthLabel) label->SetText("DOWN");
}

void QamCombatTargetRuntime::Update() {
  const float dt = engine::Time::deltaTime();
  if (hitKick_ > 0.0f) {
    // The kick decays before it is used: after a hit, a frame of 1/60 s leaves 1 - 6/60 = 0.9, a
    // scale of 1.0315 times the base.
    hitKick_ = std::max(0.0f, hitKick_ - kHitDecay * dt);
    transform()->SetLocalScale(baseScale_ * (1.0f + hitKick_ * kHitSwell));
  } else if (!dead_) {
    transform()->SetLocalScale(baseScale_);
  }
  if (dead_) {
    // Exponential easing makes the fall independent of the frame rate. At fallSpeed 7 a frame of
    // 1/60 s covers about 11% of the angle that is left.
    const float t = 1.0f - std::exp(-fallSpeed * dt);
    transform()->SetRotation(engine::Quaternion::Slerp(transform()->rotation(), deadRotation_, t));
  }
}

}  // namespace Zor::BattleRoyale
