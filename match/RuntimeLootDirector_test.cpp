/*
 * Pins down the loot director's results from single formulas up to whole worlds. The first tests
 * call catalogue, band selection, candidate and grounding methods directly on a director that has
 * not spawned. The layout tests then lay ground, let the director spawn, and read the crates back
 * from the scene as plain tuples that can be compared between runs. The expected numbers hang on
 * the offline seed and on the order of the random draws, so a change to either shifts the pinned
 * positions and the list of skipped rolls.
 */
#include "match/RuntimeLootDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/render/Renderer.h"
#include "engine/testing/EngineTest.h"
#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"
#include "player/LootPickup.h"
#include "player/testing/LootTestScene.h"

namespace Zor::BattleRoyale {
namespace {

using engine::GameObject;
using engine::Vector3;
using Inventory::InventoryItemType;
using Inventory::LootPickup;

class RuntimeLootDirectorTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    // The crate template has to be registered before a director spawns; without it SpawnAll places
    // nothing and logs an error.
    EngineTest::SetUp();
    Testing::RegisterWorldCrate();
  }
  void TearDown() override {
    // Takes the registered crate out again before the engine goes down, so the next test starts
    // from its own registration.
    engine::Resources::Clear();
    EngineTest::TearDown();
  }
  static RuntimeLootDirector* MakeDirector() {
    return GameObject::Create("RuntimeLootDirector")->AddComponent<RuntimeLootDirector>();
  }
  static SeededRandom OfflineRandom() {
    // Rebuilds the seed of a run without a match: the hash of the key "offline" XOR 31991. That
    // literal repeats the default of worldSeed, so the two must change together.
    return SeededRandom(MatchSeeding::StableHash("offline", MatchSeeding::kLootStart) ^ 31991);
  }
  /// (loot id, object name, item id, position) of every crate, in creation order.
  using Crate = std::tuple<std::string, std::string, std::string, float, float, float>;
  // Positions are kept as unrounded floats, so comparing two layouts is an exact comparison. The
  // order of the pickups matters too, as callers take the first entry for roll 0.
  static std::vector<Crate> Layout() {
    std::vector<Crate> out;
    for (LootPickup* p : engine::FindObjectsOfType<LootPickup>()) {
      const Vector3 at = p->transform()->position();
      out.emplace_back(p->LootId(), p->gameObject()->name(), p->Item()->itemId, at.x, at.y, at.z);
    }
    return out;
  }
};

TEST_F(RuntimeLootDirectorTest, CatalogueItems) {
  RuntimeLootDirector* director = MakeDirector();
  director->EnsureDefinitions();
  const auto catalogue = director->Catalogue();
  ASSERT_EQ(catalogue.size(), 28u);
  std::set<std::string> ids;
  for (const auto& [item, band] : catalogue) {
    ASSERT_NE(item, nullptr);
    ids.insert(item->itemId);
  }
  // A set drops duplicates, so 28 entries here mean that no two catalogue items share an itemId.
  EXPECT_EQ(ids.size(), 28u);

  const auto& ammo = director->ammoLightItem;
  EXPECT_EQ(ammo->itemId, "ammo_light_pack");
  EXPECT_EQ(ammo->displayName, "Light Ammo");
  EXPECT_EQ(ammo->ammoClass, Combat::AmmoClass::Light);
  EXPECT_EQ(ammo->ammoAmount, 60);
  EXPECT_EQ(ammo->maxStack, 240);
  EXPECT_FLOAT_EQ(ammo->weight, 4.8f);
  EXPECT_FLOAT_EQ(director->ammoMediumItem->weight, 3.6f);
  EXPECT_FLOAT_EQ(director->ammoHeavyItem->weight, 2.8f);
  EXPECT_FLOAT_EQ(director->armorPlateItem->armorAmount, 38.0f);
  EXPECT_EQ(director->medkitItem->maxStack, 5);
  EXPECT_FLOAT_EQ(director->medkitItem->healAmount, 45.0f);
  EXPECT_FLOAT_EQ(director->medkitItem->weight, 10.0f);
  EXPECT_EQ(director->vest3->equipmentLevel, 3);
  EXPECT_EQ(director->backpack2->type, InventoryItemType::Backpack);

  const auto& smg = director->weaponSmgItem;
  EXPECT_EQ(smg->weaponConfig->weaponClass, Combat::WeaponClass::SMG);
  EXPECT_EQ(smg->ammoAmount, 72);
  // The item's own ammo class must match that of its weapon config, whichever class that is, so
  // that the 72 rounds beside it fit the weapon.
  EXPECT_EQ(smg->ammoClass, smg->weaponConfig->ammoClass);
  EXPECT_EQ(director->weaponHeavyItem->weaponConfig->weaponClass, Combat::WeaponClass::LMG);
  EXPECT_EQ(director->weaponMarksmanItem->weaponConfig->weaponClass, Combat::WeaponClass::Marksman);

  const auto& magazine = director->extendedMagazineItem;
  EXPECT_EQ(magazine->itemId, "attachment_mag_extended");
  EXPECT_EQ(magazine->attachment->attachmentId, "mag_extended");
  EXPECT_EQ(magazine->attachment->slot, Combat::AttachmentSlot::Magazine);
  EXPECT_FLOAT_EQ(magazine->attachment->reloadMultiplier, 1.05f);
  EXPECT_EQ(magazine->attachment->extraMagazineCapacity, 10);
  EXPECT_FLOAT_EQ(magazine->weight, 0.5f);
  EXPECT_FLOAT_EQ(director->optic6xItem->attachment->adsFovOffset, -27.0f);
  EXPECT_FLOAT_EQ(director->compensatorItem->attachment->horizontalRecoilMultiplier, 0.78f);

  EXPECT_EQ(director->smokeGrenadeItem->throwableKind, Combat::ThrowableKind::Smoke);
  EXPECT_EQ(director->flashbangItem->maxStack, 6);
  EXPECT_FLOAT_EQ(director->fragGrenadeItem->weight, 4.0f);
  EXPECT_EQ(director->fragGrenadeItem->throwableAmount, 1);

  // Out-of-range arguments are pulled back instead of refused: level 7 becomes 3, and an ammo
  // amount of 0 becomes 1. A weapon item without a config has no class to take over and falls back
  // to Medium.
  EXPECT_EQ(RuntimeLootDirector::CreateEquipment("h", "H", InventoryItemType::Helmet, 7)->equipmentLevel, 3);
  EXPECT_EQ(RuntimeLootDirector::CreateAmmoItem("a", "A", Combat::AmmoClass::Shell, 0)->ammoAmount, 1);
  EXPECT_EQ(RuntimeLootDirector::CreateWeaponItem("w", "W", nullptr, -5)->ammoClass, Combat::AmmoClass::Medium);
}

TEST_F(RuntimeLootDirectorTest, BandSelectionAtEveryBoundary) {
  RuntimeLootDirector* director = MakeDirector();
  director->EnsureDefinitions();
  // Walks the bands as half-open intervals from 0 upwards. Two items with the same bound would
  // leave the second an empty band, and its first check would then return some other item.
  double lower = 0.0;
  for (const auto& [item, band] : director->Catalogue()) {
    SCOPED_TRACE(item->itemId);
    EXPECT_EQ(director->SelectItem(lower), item) << "a band starts where the previous one ends";
    // nextafter gives the largest double below the bound, the last draw that still belongs to this
    // item. The comparison is between shared pointers, so SelectItem must hand out the catalogue's
    // own object and not an equal copy.
    EXPECT_EQ(director->SelectItem(std::nextafter(band, 0.0)), item) << "the band's bound itself is excluded";
    lower = band;
  }
  // The loop takes its bounds from the catalogue itself and would accept any widths. These fixed
  // draws tie a few items to actual places in the table.
  EXPECT_EQ(director->SelectItem(0.15)->itemId, "ammo_light_pack");
  EXPECT_EQ(director->SelectItem(0.97)->itemId, "grenade_smoke");
  EXPECT_EQ(director->SelectItem(0.999999)->itemId, "grenade_flash");
}

TEST_F(RuntimeLootDirectorTest, OfflineRollZeroBeforeGrounding) {
  // Checked first, so that a changed hash or seed shows up here and not just as a puzzling
  // position further down.
  EXPECT_EQ(MatchSeeding::StableHash("offline", MatchSeeding::kLootStart) ^ 31991, -118658789);
  SeededRandom rng = OfflineRandom();
  // The chance draw comes before the two draws of CandidatePosition. Taking them in another order
  // would give roll 0 a different point. At 0.85087 against a chance of 0.9, this roll is kept.
  const double chance = rng.NextUnit();
  EXPECT_NEAR(chance, 0.85087, 1e-5);
  EXPECT_LE(chance, 0.9);
  RuntimeLootDirector* director = MakeDirector();
  const Vector3 candidate = director->CandidatePosition(0, rng);
  EXPECT_NEAR(candidate.x, 48.88f, 0.01f);
  EXPECT_FLOAT_EQ(candidate.y, 280.0f);
  EXPECT_NEAR(candidate.z, 5.85f, 0.01f);
  EXPECT_NEAR(std::hypot(candidate.x, candidate.z), 49.23f, 0.01f);
}

TEST_F(RuntimeLootDirectorTest, RingsAndTheirCollapseUnderASmallMapRadius) {
  RuntimeLootDirector* director = MakeDirector();
  SeededRandom rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    // The roll index stays at 5 while the generator runs on, so the 200 points share one ring and
    // one sector and differ only in their draws.
    const Vector3 p = director->CandidatePosition(5, rng);
    const float radius = std::hypot(p.x, p.z);
    EXPECT_GE(radius, 42.0f - 1e-3f);
    EXPECT_LE(radius, 90.0f + 1e-3f);
    const float degrees = std::atan2(p.z, p.x) * engine::Mathf::Rad2Deg;
    const float offset = std::fmod(degrees - 687.53885f + 720.0f, 360.0f);
    EXPECT_LE(offset, 28.0f + 1e-2f);
  }

  director->mapRadius = 30.0f;
  // Roll 1's ring base is 42 m, above the map radius: the radius moves inwards from the base as the draw grows.
  SeededRandom rng11(11);
  // A second generator with the same seed reveals the first draw that CandidatePosition is about
  // to take, the one that sets the radius. A draw of 0 gives 42 m, 0.5 gives 36 m, and draws near
  // 1 approach the map radius of 30 m.
  const double draw = SeededRandom(11).NextUnit();
  const Vector3 p = director->CandidatePosition(1, rng11);
  EXPECT_NEAR(std::hypot(p.x, p.z), 42.0f - 12.0f * static_cast<float>(draw), 1e-3f);
}

TEST_F(RuntimeLootDirectorTest, GroundSkipsWaterNamesAndNeedsASurface) {
  Testing::MakeGround("Beach", 0.0f);
  // Both upper surfaces lie in the ray's path and both are passed over: "Seawall" because names
  // match by substring, and "OCEAN_surface" because case is ignored. The ray's result is therefore
  // the beach at 0, raised to 0.16.
  Testing::MakeGround("Seawall", 5.0f, {}, {4, 2, 4});
  Testing::MakeGround("OCEAN_surface", 3.0f, {}, {4, 0.2f, 4});
  Vector3 grounded;
  ASSERT_TRUE(RuntimeLootDirector::TryGround({0, 280, 0}, grounded));
  EXPECT_NEAR(grounded.y, 0.16f, 1e-4f);
  EXPECT_FALSE(RuntimeLootDirector::TryGround({500, 280, 0}, grounded)) << "nothing below";

  GameObject* water = Testing::MakeGround("Water", 1.0f, {1000, 0, 0});
  (void)water;
  EXPECT_FALSE(RuntimeLootDirector::TryGround({1000, 280, 0}, grounded)) << "only water below";
}

TEST_F(RuntimeLootDirectorTest, TheOfflineLayoutIsFixedAndDiffersFromAMatchLayout) {
  Testing::MakeGround("Terrain", 0.0f);
  RuntimeLootDirector* director = MakeDirector();
  Step();  // the first frame spawns
  ASSERT_TRUE(director->lootRoot);
  EXPECT_EQ(director->lootRoot->gameObject()->name(), "RuntimeBattleRoyaleLoot");
  EXPECT_EQ(director->lootRoot->parent(), director->transform());
  const std::vector<Crate> offline = Layout();
  EXPECT_EQ(static_cast<int>(offline.size()), director->SpawnedCount());
  // 64 rolls at a chance of 0.9 average 57.6 crates when the ground catches them all, so the range
  // leaves room for an uneven run of draws.
  EXPECT_GT(director->SpawnedCount(), 40);
  EXPECT_LE(director->SpawnedCount(), 64);
  EXPECT_TRUE(log().Contains("ZOR Loot: spawned " + std::to_string(director->SpawnedCount()) +
                             " authored 3D loot crates for match offline."));

  // Roll 0 stands on the ground near its candidate point.
  const auto& first = offline.front();
  // The number in a loot id is the index of the roll, not a count of crates placed. Skipped rolls
  // leave gaps, which is why 008 exists below although 004 and 007 do not.
  EXPECT_EQ(std::get<0>(first), "runtime:offline:loot:000");
  EXPECT_NEAR(std::get<3>(first), 48.88f, 0.01f);
  EXPECT_NEAR(std::get<4>(first), 0.16f, 1e-4f);
  const auto hasId = [](const std::vector<Crate>& crates, const std::string& id) {
    return std::any_of(crates.begin(), crates.end(), [&](const Crate& c) { return std::get<0>(c) == id; });
  };
  EXPECT_TRUE(hasId(offline, "runtime:offline:loot:008"));
  EXPECT_FALSE(hasId(offline, "runtime:offline:loot:004")) << "its chance draw 0.976 exceeds 0.9";
  EXPECT_FALSE(hasId(offline, "runtime:offline:loot:007")) << "its chance draw 0.980 exceeds 0.9";
  for (LootPickup* p : engine::FindObjectsOfType<LootPickup>()) {
    const auto type = p->Item()->type;
    // Weapons and attachments wait for the player to interact; the other scattered items are
    // picked up without it.
    EXPECT_EQ(p->RequiresInteraction(), type == InventoryItemType::Weapon || type == InventoryItemType::Attachment);
    EXPECT_TRUE(p->GetComponent<engine::Collider>()->isTrigger());
    engine::Bounds joint = p->GetComponentInChildren<engine::Renderer>()->bounds();
    const Vector3 size = joint.size();
    EXPECT_NEAR(std::max({size.x, size.y, size.z}), 1.05f, 1e-3f) << "fitted to 1.05 m in the world";
  }

  director->SpawnAll();
  EXPECT_EQ(Layout().size(), offline.size()) << "a second SpawnAll does nothing";

  // Repeats the run in a fresh world, this time calling SpawnAll directly where the first run left
  // it to the first frame. The ground is laid again because a crate needs a surface below its
  // candidate point.
  RestartApplication();
  Testing::MakeGround("Terrain", 0.0f);
  MakeDirector()->SpawnAll();
  EXPECT_EQ(Layout(), offline) << "every client places the same crates";

  // With every roll made, roll 7 is named after its item and index.
  RestartApplication();
  Testing::MakeGround("Terrain", 0.0f);
  RuntimeLootDirector* everyRoll = MakeDirector();
  // Unit draws stay below 1, so with this chance no roll is skipped, and roll 7, missing above,
  // becomes visible.
  everyRoll->spawnChance = 1.0f;
  everyRoll->SpawnAll();
  EXPECT_EQ(everyRoll->SpawnedCount(), 64);
  bool sawSeven = false;
  for (const Crate& c : Layout()) {
    if (std::get<0>(c) != "runtime:offline:loot:007") continue;
    sawSeven = true;
    EXPECT_EQ(std::get<1>(c), "Loot_" + std::get<2>(c) + "_007");
  }
  // Without this flag the loop would also pass if no crate carried the id.
  EXPECT_TRUE(sawSeven);

  RestartApplication();
  Testing::MakeGround("Terrain", 0.0f);
  // The match has to be in place before SpawnAll, which takes the loot ids and the seed from the
  // match key.
  Testing::GoOnline("user-1", "match-1");
  MakeDirector()->SpawnAll();
  const std::vector<Crate> online = Layout();
  ASSERT_FALSE(online.empty());
  // rfind with a start position of 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(std::get<0>(online.front()).rfind("runtime:match-1:loot:", 0), 0u);
  const auto positions = [](const std::vector<Crate>& crates) {
    std::vector<std::pair<float, float>> out;
    for (const Crate& c : crates) out.emplace_back(std::get<3>(c), std::get<5>(c));
    return out;
  };
  // Only the x and z positions are compared. The loot ids contain the match key, so whole tuples
  // would differ even if the crates stood in the same places.
  EXPECT_NE(positions(online), positions(offline));
}

TEST_F(RuntimeLootDirectorTest, WithoutTheCrateTemplateThereIsNoLoot) {
  // Undoes the registration made in SetUp; the ground stays, so the missing template is the sole
  // reason for the empty island.
  engine::Resources::Clear();
  Testing::MakeGround("Terrain", 0.0f);
  RuntimeLootDirector* director = MakeDirector();
  Step();
  EXPECT_EQ(director->SpawnedCount(), 0);
  EXPECT_FALSE(director->lootRoot);
  EXPECT_NE(director->medkitItem, nullptr) << "the catalogue still exists";
  EXPECT_EQ(log().CountContaining(RuntimeLootDirector::kMissingCrateError), 1);
  // The failed attempt already counts as the one run, so calling again neither retries nor logs.
  director->SpawnAll();
  EXPECT_EQ(log().CountContaining(RuntimeLootDirector::kMissingCrateError), 1) << "runs at most once";

  auto item = std::make_shared<Inventory::InventoryItem>();
  // The static method is outside the once-only rule: it looks for the template on this call and
  // adds a second error.
  EXPECT_EQ(RuntimeLootDirector::SpawnDynamicWeaponPickup(item, "drop:offline:1", {}), nullptr);
  EXPECT_EQ(log().CountContaining(RuntimeLootDirector::kMissingCrateError), 2);
}

TEST_F(RuntimeLootDirectorTest, DynamicPickupsAreNeverAutomatic) {
  auto item = std::make_shared<Inventory::InventoryItem>();
  item->itemId = "ammo_light_pack";
  // Ammo is chosen because a scattered ammo crate needs no interaction, so the check below shows
  // that dynamic crates differ.
  item->type = InventoryItemType::Ammo;
  EXPECT_EQ(RuntimeLootDirector::SpawnDynamicWeaponPickup(nullptr, "id", {}), nullptr);
  // An id made of spaces alone counts as blank.
  EXPECT_EQ(RuntimeLootDirector::SpawnDynamicWeaponPickup(item, "  ", {}), nullptr);

  LootPickup* pickup = RuntimeLootDirector::SpawnDynamicWeaponPickup(item, "airdrop:offline:000:medkit", {2, 3, 4});
  ASSERT_NE(pickup, nullptr);
  EXPECT_TRUE(pickup->RequiresInteraction());
  EXPECT_EQ(pickup->LootId(), "airdrop:offline:000:medkit");
  EXPECT_EQ(pickup->gameObject()->name(), "DynamicLoot_ammo_light_pack");
  EXPECT_EQ(pickup->transform()->parent(), nullptr);
  EXPECT_NEAR(pickup->transform()->position().y, 3.16f, 1e-5f);
  EXPECT_NEAR(pickup->transform()->eulerAngles().y, 25.0f, 1e-3f);
  EXPECT_TRUE(pickup->GetComponent<engine::Collider>()->isTrigger());
}

TEST_F(RuntimeLootDirectorTest, FittingScalesTheLargestSideWithinLimits) {
  struct Case {
    Vector3 size;
    float factor;
  };
  // The wanted factor is 1.05 divided by the largest side. 1.05 / 2.1 = 0.5 is used as it is, 1.05
  // / 0.1 = 10.5 is cut to 3.5, and 1.05 / 20 = 0.0525 is raised to 0.15.
  const std::vector<Case> cases = {{{2.1f, 1, 1}, 0.5f}, {{0.1f, 0.1f, 0.1f}, 3.5f}, {{20, 1, 1}, 0.15f}};
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("Crate");
    GameObject* body = GameObject::Create("Body", go->transform());
    body->transform()->SetLocalScale(c.size);
    engine::RenderPrimitives::AddRenderer(body, engine::PrimitiveType::Cube);
    RuntimeLootDirector::FitCrate(go);
    EXPECT_NEAR(go->transform()->localScale().x, c.factor, 1e-5f);
  }
  // With no renderer there is no size to divide by, so the scale stays at one.
  GameObject* bare = GameObject::Create("No renderers");
  RuntimeLootDirector::FitCrate(bare);
  EXPECT_EQ(bare->transform()->localScale(), Vector3::one());
}

}  // namespace
}  // namespace Zor::BattleRoyale
