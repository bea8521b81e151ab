/*
 * Applies damage, healing and armour to one player and raises the matching events. Positional and
 * regional hits make their own checks, credit the attacker and then go through the plain
 * ApplyDamage, which holds the armour and knock-down arithmetic. Relay-set health, revives and
 * forced kills write health directly. These paths share deathNotified_, which keeps Died to once
 * per life; a revive or a living value from the relay clears it.
 */
#include "player/PlayerVitals.h"

#include <algorithm>
#include <cmath>

#include "player/PlayerDamageable.h"
#include "player/PlayerEquipment.h"
#include "player/PlayerKnockState.h"

namespace Zor::Player {

float PlayerVitals::MaxHealth() const { return std::max(1.0f, maxHealth); }
float PlayerVitals::MaxArmor() const { return std::max(0.0f, maxArmor); }

void PlayerVitals::Awake() {
  if (!equipment) equipment = GetComponent<PlayerEquipment>();
  if (!knockState) knockState = GetComponent<PlayerKnockState>();
  // Takes the authored maximum at this moment, so maxHealth must be set before Awake for a full
  // start.
  health_ = MaxHealth();
  armor_ = 0.0f;
  deathNotified_ = false;
}

void PlayerVitals::ApplyDamage(float amount) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(amount > 0.0f) || health_ <= 0.0f) return;
  if (!knockState) knockState = GetComponent<PlayerKnockState>();

  if (knockState && knockState->IsKnocked()) {
    // Down already: the hit only shortens the bleed-out, which may end it (and the life) here.
    Damaged.Raise(amount);
    knockState->ApplyDownedDamage(amount);
    Changed.Raise(health_, armor_);
    return;
  }

  // Example: armour 20 and a hit of 50 give min(20, 30) = 20 absorbed, so health loses 30.
  const float absorbed = std::min(armor_, kArmorAbsorbShare * amount);
  armor_ -= absorbed;
  const float newHealth = health_ - (amount - absorbed);

  // The knock state raises Knocked and BleedoutChanged itself, while Health still holds the value before the hit.
  if (newHealth <= 0.0f && knockState && knockState->TryEnterKnocked()) {
    // Armour spent above stays spent; health 1 keeps the downed player alive for IsAlive.
    health_ = 1.0f;
    Damaged.Raise(amount);
    Changed.Raise(health_, armor_);
    return;
  }

  health_ = std::max(0.0f, newHealth);
  Damaged.Raise(amount);
  Changed.Raise(health_, armor_);
  if (health_ <= 0.0f && !deathNotified_) {
    deathNotified_ = true;
    Died.Raise();
  }
}

void PlayerVitals::CreditAttacker(engine::GameObject* source) {
  if (auto* damageable = GetComponent<PlayerDamageable>()) damageable->RecordAttacker(source);
}

void PlayerVitals::ApplyDamage(float amount, const engine::Vector3& point, const engine::Vector3& /*normal*/,
                               engine::GameObject* source) {
  // Checked here as well: the plain overload returns silently, and a dead player would otherwise
  // still get the credit and DamagedDetailed.
  if (!(amount > 0.0f) || !IsAlive()) return;
  CreditAttacker(source);
  ApplyDamage(amount);
  DamagedDetailed.Raise(amount, point, source);
}

void PlayerVitals::ApplyRegionalDamage(float amount, Combat::HitRegion region, const engine::Vector3& point,
                                       const engine::Vector3& /*normal*/, engine::GameObject* source) {
  if (!(amount > 0.0f) || !IsAlive()) return;
  if (!equipment) equipment = GetComponent<PlayerEquipment>();
  // The reduced amount then meets the armour in ApplyDamage, so the two protections apply in turn.
  if (equipment) amount = equipment->MitigateDamage(amount, region);
  CreditAttacker(source);
  ApplyDamage(amount);
  DamagedDetailed.Raise(amount, point, source);
}

void PlayerVitals::ApplyAuthoritativeHealth(float health) {
  if (!std::isfinite(health)) return;
  const float oldHealth = health_;
  const float newHealth = std::clamp(health, 0.0f, MaxHealth());
  // Stored even when the change is too small to raise Changed, so tiny steps are not lost.
  health_ = newHealth;
  // A living value after a notified death is a new life (a respawn by the relay), which may end in a death again.
  if (newHealth > 0.0f && deathNotified_) deathNotified_ = false;
  if (oldHealth > newHealth) Damaged.Raise(oldHealth - newHealth);
  if (std::fabs(newHealth - oldHealth) > kHealthEpsilon) Changed.Raise(newHealth, armor_);
  if (newHealth <= 0.0f && !deathNotified_) {
    deathNotified_ = true;
    Died.Raise();
  }
}

void PlayerVitals::Heal(float amount) {
  if (!(amount > 0.0f) || !IsAlive()) return;
  health_ = std::min(MaxHealth(), health_ + amount);
  Changed.Raise(health_, armor_);
}

void PlayerVitals::AddArmor(float amount) {
  if (!(amount > 0.0f) || !IsAlive()) return;
  armor_ = std::min(MaxArmor(), armor_ + amount);
  Changed.Raise(health_, armor_);
}

void PlayerVitals::RestoreAfterRevive(float health) {
  deathNotified_ = false;
  // std::clamp would hand NaN back unchanged, so it is handled first. MaxHealth is at least 1,
  // which keeps the bounds in order.
  health_ = std::isnan(health) ? 1.0f : std::clamp(health, 1.0f, MaxHealth());
  Changed.Raise(health_, armor_);
}

void PlayerVitals::ForceKill() {
  if (deathNotified_) return;
  health_ = 0.0f;
  Changed.Raise(health_, armor_);
  // A Changed handler may already have caused the death report.
  if (!deathNotified_) {
    deathNotified_ = true;
    Died.Raise();
  }
}

}  // namespace Zor::Player
