#pragma once
// Zor::World::PoiLootTierBalancer: raises the ammunition and armour of loot pickups lying inside one of seven fixed
// areas of the island, by a seeded roll per pickup against the area's high-tier chance (the same on every client: the
// seed is the pickup's object name and the area id). Amounts are written into the item record the pickup carries and
// are only ever raised; a record shared by several pickups ends at the largest value computed for any of them. One
// pass runs at its start, after the loot director's start (a later execution order), so the director's crates are
// balanced. The match start-up installer creates it on every match load. It logs nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "player/LootPickup.h"

namespace Zor::World {

class PoiLootTierBalancer : public engine::Behaviour {
  ZOR_COMPONENT(PoiLootTierBalancer)
  ZOR_EXECUTION_ORDER(100)
 public:
  struct PoiTier {
    std::string id;
    engine::Vector3 center;      ///< only x and z are used
    float radius = 0.0f;         ///< m, horizontal
    float highTierChance = 0.0f; ///< 0 to 1
    int ammoBonus = 0;
    float armorBonus = 0.0f;
    ZOR_RECORD(id, center, radius, highTierChance, ammoBonus, armorBonus)
  };

  /// The seven areas by default, in lookup order.
  static std::vector<PoiTier> DefaultTiers();
  /// StableHash from 23.
  static std::int32_t StableHash(std::string_view s);

  /// One balancing pass over the loot pickups on active objects.
  void Balance();

  std::vector<PoiTier> tiers = DefaultTiers();

  void Start() override;

  ZOR_FIELDS(tiers)

 private:
  /// The tier whose horizontal distance from `p` is at most its radius and smallest (earlier of equal); null if none.
  const PoiTier* FindTier(const engine::Vector3& p) const;
  static void ApplyTier(Inventory::LootPickup& pickup, const PoiTier& tier);
};

}  // namespace Zor::World
