#pragma once
// PlayerEquipment: the helmet, vest and backpack a player wears, with the helmet's and vest's damage reduction and
// wear. Levels are 0 (none) to 3.
#include "engine/core/Engine.h"
#include "player/HitRegion.h"

namespace Zor::Player {

class PlayerEquipment : public engine::Behaviour {
  ZOR_COMPONENT(PlayerEquipment)
  ZOR_DISALLOW_MULTIPLE()
 public:
  /// Durability per point of raw damage taken through the piece.
  static constexpr float kHelmetWear = 0.72f;
  static constexpr float kVestWear = 0.64f;
  /// A piece at or below this durability breaks.
  static constexpr float kBreakThreshold = 0.01f;

  /// Per-level table (level 1..3; any other level gives 0).
  static float HelmetMaxDurability(int level);
  static float VestMaxDurability(int level);
  static float HelmetReduction(int level);
  static float VestReduction(int level);
  static float BackpackCapacityBonus(int level);

  int HelmetLevel() const { return helmetLevel; }
  int VestLevel() const { return vestLevel; }
  int BackpackLevel() const { return backpackLevel; }
  float HelmetDurability() const { return helmetDurability; }
  float VestDurability() const { return vestDurability; }
  /// Durability over the level's maximum, clamped to 0..1; 0 at level 0.
  float HelmetDurability01() const;
  float VestDurability01() const;
  /// Extra carry capacity of the backpack (0 / 50 / 100 / 150).
  float CarryCapacityBonus() const { return BackpackCapacityBonus(backpackLevel); }

  /// Level clamped to 0..3. Refused (false, nothing changes) when lower than the current level while the current
  /// piece has durability left. Durability: 0 at level 0, full when negative, else clamped to the level's maximum.
  bool EquipHelmet(int level, float durability);
  bool EquipVest(int level, float durability);
  /// Level clamped to 0..3; refused when lower than the current level.
  bool EquipBackpack(int level);
  /// Sets all three without the no-downgrade rule; durability 0 for level <= 0, else clamped to 0..maximum (negative
  /// gives 0). One EquipmentChanged.
  void RestoreFromSnapshot(int helmet, float helmetHp, int vest, float vestHp, int backpack);
  /// The damage that passes the piece covering `region`, wearing that piece (see the .cpp for the rule).
  float MitigateDamage(float rawDamage, Combat::HitRegion region);

  /// After every change of a level or a durability.
  engine::Event<> EquipmentChanged;

  void Awake() override;

  // Authored starting equipment (clamped at creation).
  int helmetLevel = 0;
  int vestLevel = 0;
  int backpackLevel = 0;
  float helmetDurability = 0.0f;
  float vestDurability = 0.0f;

  ZOR_FIELDS(helmetLevel, vestLevel, backpackLevel, helmetDurability, vestDurability)

 private:
  float Wear(int& level, float& durability, float rawDamage, float reduction, float wearPerPoint);
};

}  // namespace Zor::Player
