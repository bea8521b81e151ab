#pragma once
// PlayerVitals: health and armour of a player or bot, the damage arithmetic and the death event. A lethal hit may
// knock the player down instead (PlayerKnockState); Died is raised at most once per life.
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "player/HitRegion.h"
#include "player/IDamageable.h"

namespace Zor::Player {

class PlayerEquipment;
class PlayerKnockState;

class PlayerVitals : public engine::Behaviour, public Combat::IDamageable {
  ZOR_COMPONENT(PlayerVitals)
 public:
  /// Share of a hit that armour can take at most.
  static constexpr float kArmorAbsorbShare = 0.6f;
  /// Relay-set health changes smaller than this raise no Changed.
  static constexpr float kHealthEpsilon = 0.0001f;

  float Health() const { return health_; }
  float Armor() const { return armor_; }
  float MaxHealth() const;
  float MaxArmor() const;
  /// Health above 0; a knocked player (health 1) is alive.
  bool IsAlive() const { return health_ > 0.0f; }

  /// Plain damage: armour absorbs up to 60 % of the hit; a lethal hit knocks down when the knock state allows it,
  /// otherwise kills. Hits on a knocked player only shorten its bleed-out.
  void ApplyDamage(float amount);
  /// Plain damage from `source`, then DamagedDetailed. Credits the attacker through PlayerDamageable when present.
  void ApplyDamage(float amount, const engine::Vector3& point, const engine::Vector3& normal,
                   engine::GameObject* source) override;
  /// Damage on a body region, mitigated by the equipment, then DamagedDetailed with the mitigated amount. Credits
  /// the attacker through PlayerDamageable when present.
  void ApplyRegionalDamage(float amount, Combat::HitRegion region, const engine::Vector3& point,
                           const engine::Vector3& normal, engine::GameObject* source);
  /// Health set by the relay's authority (clamped to 0..max; non-finite values ignored). A value above 0 on a player
  /// whose death was notified starts a new life.
  void ApplyAuthoritativeHealth(float health);
  /// Adds health up to the maximum (alive only); Changed also when already full.
  void Heal(float amount);
  /// Adds armour up to the maximum (alive only).
  void AddArmor(float amount);
  /// A revive: clears the death flag, health clamped to 1..max, Changed. Does not check aliveness.
  void RestoreAfterRevive(float health);
  /// Health 0, Changed, Died (once per life); nothing when the death was already notified.
  void ForceKill();

  /// After any change of health or armour: (health, armour).
  engine::Event<float, float> Changed;
  /// Damage taken: the full incoming amount before armour (for relay-set health, the drop).
  engine::Event<float> Damaged;
  /// After a positional hit was applied: (amount, world point, source object or null).
  engine::Event<float, engine::Vector3, engine::GameObject*> DamagedDetailed;
  /// At most once per life.
  engine::Event<> Died;

  void Awake() override;

  // Authored values.
  float maxHealth = 100.0f;  ///< at least 1
  float maxArmor = 100.0f;   ///< at least 0

  ZOR_FIELDS(maxHealth, maxArmor)

 private:
  /// Lets a PlayerDamageable on this object credit the source's participant before a positional hit.
  void CreditAttacker(engine::GameObject* source);

  // Companions on the same object, found at creation and again before use.
  engine::Ref<PlayerEquipment> equipment;
  engine::Ref<PlayerKnockState> knockState;
  float health_ = 100.0f;
  float armor_ = 0.0f;
  bool deathNotified_ = false;
};

}  // namespace Zor::Player
