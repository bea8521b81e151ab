/*
 * Matches each loot pickup to an area by horizontal distance and raises the amounts in its item.
 * Start runs Balance, which passes a pickup to ApplyTier only when FindTier returns an area. A
 * repeated pass with the same tiers over unmoved, unrenamed pickups changes nothing, because the
 * same seed gives the same roll and amounts are combined with max.
 */
#include "world/PoiLootTierBalancer.h"

#include <algorithm>
#include <cmath>

#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"

namespace Zor::World {

std::vector<PoiLootTierBalancer::PoiTier> PoiLootTierBalancer::DefaultTiers() {
  // Each row lists id, centre, radius, high-tier chance, ammunition bonus and armour bonus, in
  // PoiTier's field order.
  return {
      {"old_crown", {-60, 0, 35}, 70.0f, 0.32f, 10, 5.0f},
      {"copper_port", {72, 0, -48}, 75.0f, 0.28f, 8, 4.0f},
      {"dryfield", {105, 0, 92}, 78.0f, 0.14f, 4, 2.0f},
      {"white_quarry", {-125, 0, -82}, 72.0f, 0.35f, 12, 8.0f},
      {"redline", {155, 0, -120}, 90.0f, 0.38f, 14, 7.0f},
      {"saltworks", {-15, 0, 165}, 78.0f, 0.22f, 7, 4.0f},
      {"lantern_coast", {-155, 0, 105}, 74.0f, 0.25f, 6, 5.0f},
  };
}

std::int32_t PoiLootTierBalancer::StableHash(std::string_view s) {
  return BattleRoyale::MatchSeeding::StableHash(s, BattleRoyale::MatchSeeding::kLootStart);
}

void PoiLootTierBalancer::Start() { Balance(); }

void PoiLootTierBalancer::Balance() {
  for (Inventory::LootPickup* pickup : engine::FindObjectsOfType<Inventory::LootPickup>()) {
    if (const PoiTier* tier = FindTier(pickup->transform()->position())) ApplyTier(*pickup, *tier);
  }
}

// The result points into tiers, so it is valid only until that vector changes.
const PoiLootTierBalancer::PoiTier* PoiLootTierBalancer::FindTier(const engine::Vector3& p) const {
  const PoiTier* best = nullptr;
  float bestDistance = 0.0f;
  for (const PoiTier& tier : tiers) {
    const float dx = p.x - tier.center.x;
    const float dz = p.z - tier.center.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // Written as a negated <= so that a NaN distance is rejected too.
    if (!(distance <= tier.radius)) continue;
    if (!best || distance < bestDistance) {
      best = &tier;
      bestDistance = distance;
    }
  }
  return best;
}

void PoiLootTierBalancer::ApplyTier(Inventory::LootPickup& pickup, const PoiTier& tier) {
  const auto& item = pickup.Item();
  if (!item) return;
  // Two pickups with the same name in the same area get the same roll.
  BattleRoyale::SeededRandom rng(StableHash(pickup.gameObject()->name() + tier.id));
  const bool high = rng.NextUnit() < static_cast<double>(tier.highTierChance);
  switch (item->type) {
    case Inventory::InventoryItemType::Armor:
      // In dryfield a low roll offers 2 + 25 = 27 and a high one 52; armour of 60 stays 60.
      item->armorAmount = std::max(item->armorAmount, tier.armorBonus + (high ? 50.0f : 25.0f));
      break;
    case Inventory::InventoryItemType::Ammo:
      item->ammoAmount = std::max(item->ammoAmount, tier.ammoBonus + (high ? 75 : 40));
      break;
    default:
      break;
  }
}

}  // namespace Zor::World
