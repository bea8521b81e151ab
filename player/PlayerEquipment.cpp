/*
 * Holds the rules for worn gear: per-level tables give helmets and vests their maximum durability
 * and reduction, and the equip, snapshot and damage paths change the current state. A hit is
 * routed by body region to the vest, the helmet or nothing; the covering piece reduces it, loses
 * durability and is removed when it wears out. Level and durability are both written before
 * EquipmentChanged is raised, so a listener reads a matching pair.
 */
#include "player/PlayerEquipment.h"

#include <algorithm>
#include <cmath>

namespace Zor::Player {
namespace {

int ClampLevel(int level) { return std::clamp(level, 0, 3); }

float ByLevel(int level, float l1, float l2, float l3) {
  switch (level) {
    case 1:
      return l1;
    case 2:
      return l2;
    case 3:
      return l3;
    default:
      return 0.0f;
  }
}

float Ratio(float durability, float maximum) {
  // Level 0 has a maximum of 0, which would otherwise be the divisor.
  if (maximum <= 0.0f) return 0.0f;
  return std::clamp(durability / maximum, 0.0f, 1.0f);
}

/// Durability for an equip call: 0 at level 0, full when negative, else clamped to 0..maximum.
float EquipDurability(int level, float durability, float maximum) {
  if (level == 0) return 0.0f;
  if (durability < 0.0f) return maximum;
  return std::clamp(durability, 0.0f, maximum);
}

/// Durability for a snapshot: 0 for level <= 0, else clamped to 0..maximum (negative or not a number gives 0).
float SnapshotDurability(int levelArgument, float durability, float maximum) {
  if (levelArgument <= 0 || !(durability > 0.0f)) return 0.0f;
  return std::min(durability, maximum);
}

}  // namespace

float PlayerEquipment::HelmetMaxDurability(int level) { return ByLevel(level, 80.0f, 150.0f, 230.0f); }
float PlayerEquipment::VestMaxDurability(int level) { return ByLevel(level, 200.0f, 250.0f, 300.0f); }
float PlayerEquipment::HelmetReduction(int level) { return ByLevel(level, 0.20f, 0.40f, 0.55f); }
float PlayerEquipment::VestReduction(int level) { return ByLevel(level, 0.20f, 0.30f, 0.40f); }
float PlayerEquipment::BackpackCapacityBonus(int level) { return ByLevel(level, 50.0f, 100.0f, 150.0f); }

float PlayerEquipment::HelmetDurability01() const { return Ratio(helmetDurability, HelmetMaxDurability(helmetLevel)); }
float PlayerEquipment::VestDurability01() const { return Ratio(vestDurability, VestMaxDurability(vestLevel)); }

void PlayerEquipment::Awake() {
  helmetLevel = ClampLevel(helmetLevel);
  vestLevel = ClampLevel(vestLevel);
  backpackLevel = ClampLevel(backpackLevel);
  // The levels are clamped first because the maximum is looked up by level: an authored level 5
  // would find 0 in the table, while as level 3 it keeps up to 230.
  helmetDurability = SnapshotDurability(helmetLevel, helmetDurability, HelmetMaxDurability(helmetLevel));
  vestDurability = SnapshotDurability(vestLevel, vestDurability, VestMaxDurability(vestLevel));
}

bool PlayerEquipment::EquipHelmet(int level, float durability) {
  // Checked first, since a NaN fails each comparison and would pass through the clamp into the
  // stored durability.
  if (std::isnan(durability)) {
    engine::Log::Warning("[Equipment] Helmet durability is not a number; equip ignored.", this);
    return false;
  }
  level = ClampLevel(level);
  // An equal level goes through, even with less durability than the piece it replaces. A piece at
  // 0 durability gives way to any level.
  if (level < helmetLevel && helmetDurability > 0.0f) return false;
  helmetLevel = level;
  helmetDurability = EquipDurability(level, durability, HelmetMaxDurability(level));
  EquipmentChanged.Raise();
  return true;
}

bool PlayerEquipment::EquipVest(int level, float durability) {
  if (std::isnan(durability)) {
    engine::Log::Warning("[Equipment] Vest durability is not a number; equip ignored.", this);
    return false;
  }
  level = ClampLevel(level);
  if (level < vestLevel && vestDurability > 0.0f) return false;
  vestLevel = level;
  vestDurability = EquipDurability(level, durability, VestMaxDurability(level));
  EquipmentChanged.Raise();
  return true;
}

bool PlayerEquipment::EquipBackpack(int level) {
  level = ClampLevel(level);
  if (level < backpackLevel) return false;
  backpackLevel = level;
  EquipmentChanged.Raise();
  return true;
}

void PlayerEquipment::RestoreFromSnapshot(int helmet, float helmetHp, int vest, float vestHp, int backpack) {
  helmetLevel = ClampLevel(helmet);
  vestLevel = ClampLevel(vest);
  backpackLevel = ClampLevel(backpack);
  // The raw level decides whether there is durability at all, the clamped one picks the maximum:
  // level 9 with 500 becomes level 3 with 230.
  helmetDurability = SnapshotDurability(helmet, helmetHp, HelmetMaxDurability(helmetLevel));
  vestDurability = SnapshotDurability(vest, vestHp, VestMaxDurability(vestLevel));
  EquipmentChanged.Raise();
}

// Works on either piece through references to its level and durability. A level-2 vest at 20 hit
// for 100 would lose 64, so it drops to level 0, and (1 - 0.3) * 100 = 70 passes.
float PlayerEquipment::Wear(int& level, float& durability, float rawDamage, float reduction, float wearPerPoint) {
  // The reduction is the one of the level before the wear: the hit that breaks a piece is still reduced.
  durability = std::max(0.0f, durability - wearPerPoint * rawDamage);
  if (durability <= kBreakThreshold) {
    level = 0;
    durability = 0.0f;
  }
  EquipmentChanged.Raise();
  return (1.0f - reduction) * rawDamage;
}

float PlayerEquipment::MitigateDamage(float rawDamage, Combat::HitRegion region) {
  // Written as a negation so that NaN is refused along with zero and negative damage.
  if (!(rawDamage > 0.0f)) return 0.0f;
  switch (region) {
    case Combat::HitRegion::Torso:
    case Combat::HitRegion::Abdomen:
      if (vestLevel >= 1 && vestDurability > 0.0f) {
        return Wear(vestLevel, vestDurability, rawDamage, VestReduction(vestLevel), kVestWear);
      }
      return rawDamage;
    case Combat::HitRegion::Head:
    case Combat::HitRegion::Neck:
      if (helmetLevel >= 1 && helmetDurability > 0.0f) {
        return Wear(helmetLevel, helmetDurability, rawDamage, HelmetReduction(helmetLevel), kHelmetWear);
      }
      return rawDamage;
    default:
      return rawDamage;
  }
}

}  // namespace Zor::Player
