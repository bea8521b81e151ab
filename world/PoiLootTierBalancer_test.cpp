/*
 * Checks which area a pickup falls into, how far its item is raised and when the pass runs. The
 * tests before the last place pickups by hand and call Balance directly, so no frame runs; the
 * last one uses Step to go through Start and the execution order. Rolls are handled by giving Row
 * a chance of 0 or 1, by accepting either of the two possible totals, or by repeating the seeded
 * roll.
 */
#include "world/PoiLootTierBalancer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/testing/EngineTest.h"
#include "match/SeededRandom.h"
#include "player/InventoryItem.h"
#include "player/LootPickup.h"

namespace Zor::World {
namespace {

using engine::Vector3;
using Inventory::InventoryItem;
using Inventory::InventoryItemType;
using Inventory::LootPickup;

// Returned as a shared pointer so a test can keep the record and give it to several pickups.
std::shared_ptr<InventoryItem> Item(InventoryItemType type, int ammo = 0, float armor = 0.0f) {
  auto item = std::make_shared<InventoryItem>();
  item->type = type;
  item->ammoAmount = ammo;
  item->armorAmount = armor;
  return item;
}

// The name becomes the object's name and so part of the roll's seed; renaming a pickup in a test
// can turn a high roll into a low one.
LootPickup* Pickup(const std::string& name, const Vector3& at, std::shared_ptr<InventoryItem> item) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetPosition(at);
  auto* pickup = go->AddComponent<LootPickup>().get();
  pickup->Configure(std::move(item), name, true);
  return pickup;
}

// The default row with the given id, its chance forced to `chance`.
PoiLootTierBalancer::PoiTier Row(const std::string& id, float chance) {
  for (auto tier : PoiLootTierBalancer::DefaultTiers()) {
    if (tier.id == id) {
      tier.highTierChance = chance;
      return tier;
    }
  }
  return {};
}

// Creates a pickup in its Start, before the balancer's (the loot director's place in the frame).
class EarlyProducer : public engine::Behaviour {
  ZOR_COMPONENT(EarlyProducer)
 public:
  std::shared_ptr<InventoryItem> item;
  // The place is the centre of copper_port, so the crate is inside that area whatever its radius.
  void Start() override { Pickup("DirectorCrate", {72, 0, -48}, item); }
  ZOR_FIELDS()
};

class PoiLootTierBalancerTest : public engine::testing::EngineTest {
 protected:
  // The tiers are replaced after the component is added, which is early enough because the pass
  // reads them only when Balance is called or a frame runs Start.
  PoiLootTierBalancer* MakeBalancer(std::vector<PoiLootTierBalancer::PoiTier> tiers = PoiLootTierBalancer::DefaultTiers()) {
    auto* balancer = engine::GameObject::Create("CindrelIsland_LootBalance")->AddComponent<PoiLootTierBalancer>().get();
    balancer->tiers = std::move(tiers);
    return balancer;
  }
};

TEST_F(PoiLootTierBalancerTest, TheNearestAreaCentreDecidesAndHeightPlaysNoPart) {
  // An ammo item of 0 rounds ends at the area's bonus + 40 (low) or + 75 (high); each area's pair is distinct.
  struct Case {
    const char* name;
    Vector3 at;
    int ammoBonus;  // -1: no area
  };
  // The point of BothEqual is 68.8 m from both old_crown and saltworks, inside their radii of 70
  // and 78. BothNearerSaltworks is 69.5 m from old_crown and 68.1 m from saltworks, so distance
  // overrides row order. Nowhere lies 71.6 m from old_crown, just past its rim.
  const std::vector<Case> cases = {
      {"OldCrownCentre", {-60, 0, 35}, 10},
      {"HighAbove", {-60, 500, 35}, 10},
      {"Nowhere", {5, 0, 5}, -1},
      {"BothEqual", {-37.5f, 0, 100}, 10},         // as far from old_crown as from saltworks: the earlier row
      {"BothNearerSaltworks", {-37.275f, 0, 100.65f}, 7},
      {"RedlineRim", {155 + 90, 0, -120}, 14},     // on the rim counts
      {"RedlinePastRim", {155 + 90.1f, 0, -120}, -1},
  };
  std::vector<LootPickup*> pickups;
  for (const Case& c : cases) pickups.push_back(Pickup(c.name, c.at, Item(InventoryItemType::Ammo)));
  MakeBalancer()->Balance();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int amount = pickups[i]->Item()->ammoAmount;
    if (cases[i].ammoBonus < 0) {
      EXPECT_EQ(amount, 0);
    } else {
      // The default chances apply here, so either roll is accepted: old_crown gives 50 or 85,
      // saltworks 47 or 82, redline 54 or 89.
      EXPECT_TRUE(amount == cases[i].ammoBonus + 40 || amount == cases[i].ammoBonus + 75) << amount;
    }
  }
}

TEST_F(PoiLootTierBalancerTest, AmountsAreRaisedByTheRollAndNeverLowered) {
  struct Case {
    const char* area;
    float chance;  // 0: every roll low; 1: every roll high
    InventoryItemType type;
    int ammo;
    float armor;
    int expectedAmmo;
    float expectedArmor;
  };
  const std::vector<Case> cases = {
      {"redline", 0.0f, InventoryItemType::Ammo, 45, 0, 54, 0},      // max(45, 14 + 40)
      {"redline", 1.0f, InventoryItemType::Ammo, 45, 0, 89, 0},      // 14 + 75
      {"redline", 1.0f, InventoryItemType::Ammo, 120, 0, 120, 0},
      {"dryfield", 0.0f, InventoryItemType::Armor, 0, 60, 0, 60},    // 2 + 25 = 27 < 60
      {"dryfield", 1.0f, InventoryItemType::Armor, 0, 60, 0, 60},    // 52 < 60
      {"dryfield", 1.0f, InventoryItemType::Armor, 0, 10, 0, 52},
      {"redline", 1.0f, InventoryItemType::Medkit, 30, 50, 30, 50},  // other kinds are left alone
      {"redline", 1.0f, InventoryItemType::Weapon, 30, 50, 30, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.area) + " " + std::to_string(c.chance) + " " + std::to_string(static_cast<int>(c.type)));
    const auto tier = Row(c.area, c.chance);
    LootPickup* pickup = Pickup("Loot", tier.center, Item(c.type, c.ammo, c.armor));
    MakeBalancer({tier})->Balance();
    EXPECT_EQ(pickup->Item()->ammoAmount, c.expectedAmmo);
    EXPECT_FLOAT_EQ(pickup->Item()->armorAmount, c.expectedArmor);
    // Removed so that the next case's pass does not find this pickup as well.
    engine::DestroyImmediate(pickup->gameObject());
  }
}

TEST_F(PoiLootTierBalancerTest, TheRollIsSeededByTheObjectNameAndTheAreaId) {
  // StableHash from 23 of "Crate_7redline" is -1067512607; redline's high-tier chance is 0.38.
  EXPECT_EQ(PoiLootTierBalancer::StableHash("Crate_7redline"), -1067512607);
  BattleRoyale::SeededRandom rng(-1067512607);
  // Repeats the balancer's roll from the literal seed, so the expected amount does not depend on
  // StableHash.
  const bool high = rng.NextUnit() < 0.38;
  LootPickup* pickup = Pickup("Crate_7", {155, 0, -120}, Item(InventoryItemType::Ammo));
  MakeBalancer()->Balance();
  EXPECT_EQ(pickup->Item()->ammoAmount, high ? 89 : 54);
}

TEST_F(PoiLootTierBalancerTest, ASharedRecordEndsAtTheLargestRaiseEvenForAPickupOutsideEveryArea) {
  auto shared = Item(InventoryItemType::Ammo, 10);
  LootPickup* outside = Pickup("Outside", {5, 0, 5}, shared);
  Pickup("LowRoll", {155, 0, -120}, shared);
  Pickup("HighRoll", {-125, 0, -82}, shared);
  auto own = Item(InventoryItemType::Ammo, 10);
  LootPickup* alone = Pickup("Alone", {5, 0, 6}, own);
  // Redline's low roll offers 14 + 40 = 54 and white_quarry's high roll 87; since each raise takes
  // the maximum, the order in which the pickups are visited does not matter.
  MakeBalancer({Row("redline", 0.0f), Row("white_quarry", 1.0f)})->Balance();
  EXPECT_EQ(outside->Item()->ammoAmount, 12 + 75);  // white_quarry's high raise beats redline's low 54
  EXPECT_EQ(alone->Item()->ammoAmount, 10);
}

TEST_F(PoiLootTierBalancerTest, TheStartPassComesAfterPickupsMadeInTheSameFramesStart) {
  auto crateItem = Item(InventoryItemType::Armor, 0, 0);
  // Created before the producer, the balancer still starts after it: its execution order is later.
  MakeBalancer({Row("copper_port", 1.0f)});
  // The item is set before Step, since the producer's Start hands it to the crate.
  engine::GameObject::Create("Director")->AddComponent<EarlyProducer>()->item = crateItem;
  auto* empty = engine::GameObject::Create("Empty");
  empty->transform()->SetPosition({72, 0, -48});
  empty->AddComponent<LootPickup>();  // no item: nothing to raise
  auto* hidden = Pickup("Hidden", {72, 0, -48}, Item(InventoryItemType::Ammo));
  // The pass looks only at active objects, so this pickup keeps 0 although it stands at the area's
  // centre.
  hidden->gameObject()->SetActive(false);
  Step();
  EXPECT_FLOAT_EQ(crateItem->armorAmount, 4.0f + 50.0f);
  EXPECT_EQ(hidden->Item()->ammoAmount, 0);
  // Pickups made after the pass are never balanced.
  LootPickup* late = Pickup("Late", {72, 0, -48}, Item(InventoryItemType::Ammo));
  // A second of frames gives any repeated pass the chance to show itself.
  RunFor(1.0);
  EXPECT_EQ(late->Item()->ammoAmount, 0);
}

}  // namespace
}  // namespace Zor::World
