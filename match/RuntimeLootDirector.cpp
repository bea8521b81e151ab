/*
 * Builds the loot catalogue in code and scatters crates over the map from a seeded random stream.
 * Start fills the catalogue and calls SpawnAll, which walks the loot slots: each slot passes a
 * chance roll, gets a candidate position, is dropped onto the ground, and receives an item and a
 * rotation before PlaceCrate creates the object. All of these rolls share one generator, so the
 * order and number of draws are part of the result. The same match key, world seed, settings and
 * ground therefore give the same crates and ids. SpawnDynamicWeaponPickup uses the same crate
 * builder for single pickups outside that stream.
 */
#include "match/RuntimeLootDirector.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Resources.h"
#include "engine/math/Bounds.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/text/Text.h"
#include "match/MatchSceneAssembler.h"
#include "match/MatchSeeding.h"
#include "match/SeededRandom.h"
#include "player/LootPickup.h"
#include "player/WeaponLootCodec.h"

namespace Zor::BattleRoyale {

using Combat::AmmoClass;
using Combat::AttachmentSlot;
using Combat::ThrowableKind;
using Inventory::InventoryItem;
using Inventory::InventoryItemType;

namespace {
constexpr float kDegToRad = 0.017453292f;

// Common base of the item builders: the id also becomes the object name, and fields not set here
// keep their defaults until the caller fills them.
std::shared_ptr<InventoryItem> NewItem(std::string_view id, std::string_view display, InventoryItemType type) {
  auto item = std::make_shared<InventoryItem>();
  item->itemId = std::string(id);
  item->displayName = std::string(display);
  item->type = type;
  item->SetName(std::string(id));
  return item;
}

/// Ground names that never carry loot.
bool IsWaterName(std::string_view name) {
  const std::string lower = engine::ToLowerInvariant(name);
  return engine::Contains(lower, "water") || engine::Contains(lower, "ocean") || engine::Contains(lower, "sea");
}
}  // namespace

// ---- Catalogue ----

RuntimeLootDirector::Item RuntimeLootDirector::CreateAmmoItem(std::string_view id, std::string_view display,
                                                              AmmoClass ammoClass, int amount) {
  Item item = NewItem(id, display, InventoryItemType::Ammo);
  item->ammoClass = ammoClass;
  item->ammoAmount = std::max(1, amount);
  item->maxStack = 240;
  // The weight covers the whole pack: 45 rounds weigh 45 * 0.08 = 3.6.
  item->weight = static_cast<float>(amount) * 0.08f;
  return item;
}

RuntimeLootDirector::Item RuntimeLootDirector::CreateItem(std::string_view id, std::string_view display,
                                                          InventoryItemType type) {
  return NewItem(id, display, type);
}

RuntimeLootDirector::Item RuntimeLootDirector::CreateEquipment(std::string_view id, std::string_view display,
                                                               InventoryItemType type, int level) {
  Item item = NewItem(id, display, type);
  // Levels outside 1 to 3 are pulled to the nearest end, so 0 becomes 1 and 7 becomes 3.
  item->equipmentLevel = std::clamp(level, 1, 3);
  item->maxStack = 1;
  return item;
}

RuntimeLootDirector::Item RuntimeLootDirector::CreateWeaponItem(std::string_view id, std::string_view display,
                                                                std::shared_ptr<Combat::WeaponConfig> config,
                                                                int reserve) {
  Item item = NewItem(id, display, InventoryItemType::Weapon);
  // Read the class before the move on the next line, which leaves config empty; in the other order
  // every weapon would end up as Medium. A missing config also gives Medium.
  item->ammoClass = config ? config->ammoClass : AmmoClass::Medium;
  item->weaponConfig = std::move(config);
  item->ammoAmount = std::max(0, reserve);
  item->maxStack = 1;
  item->weight = 0.0f;
  return item;
}

RuntimeLootDirector::Item RuntimeLootDirector::CreateAttachmentItem(std::string_view attachmentId,
                                                                    std::string_view display, AttachmentSlot slot,
                                                                    float vertical, float horizontal, float spread,
                                                                    float reload, int extraMag, float fovOffset) {
  // Only the item id gets the prefix: "optic_reflex" becomes "attachment_optic_reflex", while the
  // attachment inside keeps the bare id.
  Item item = NewItem("attachment_" + std::string(attachmentId), display, InventoryItemType::Attachment);
  item->attachment = Inventory::WeaponLootCodec::CreateAttachment(attachmentId, display, slot, vertical, horizontal,
                                                                  spread, reload, extraMag, fovOffset);
  item->maxStack = 1;
  item->weight = 0.5f;
  return item;
}

RuntimeLootDirector::Item RuntimeLootDirector::CreateThrowable(std::string_view id, std::string_view display,
                                                               ThrowableKind kind) {
  Item item = NewItem(id, display, InventoryItemType::Throwable);
  item->throwableKind = kind;
  item->throwableAmount = 1;
  item->weight = 4.0f;
  item->maxStack = 6;
  return item;
}

void RuntimeLootDirector::EnsureDefinitions() {
  // This one item stands for the whole catalogue: once it is set, nothing below runs again. That
  // makes repeated calls cheap, but an item added to the catalogue must be created after this
  // check in the same pass.
  if (ammoMediumItem) return;
  ammoMediumItem = CreateAmmoItem("ammo_medium_pack", "Medium Ammo", AmmoClass::Medium, 45);
  ammoLightItem = CreateAmmoItem("ammo_light_pack", "Light Ammo", AmmoClass::Light, 60);
  ammoHeavyItem = CreateAmmoItem("ammo_heavy_pack", "Heavy Ammo", AmmoClass::Heavy, 35);
  armorPlateItem = CreateItem("armor_field_plate", "Armor Plate", InventoryItemType::Armor);
  armorPlateItem->maxStack = 1;
  armorPlateItem->armorAmount = 38.0f;
  medkitItem = CreateItem("medkit_field", "Field Medkit", InventoryItemType::Medkit);
  medkitItem->maxStack = 5;
  medkitItem->healAmount = 45.0f;
  medkitItem->weight = 10.0f;

  // The catalogue sets the levels directly.
  const auto equipment = [](std::string_view id, std::string_view display, InventoryItemType type, int level) {
    Item item = NewItem(id, display, type);
    item->maxStack = 1;
    item->equipmentLevel = level;
    return item;
  };
  helmet1 = equipment("helmet_l1", "Helmet Lv.1", InventoryItemType::Helmet, 1);
  helmet2 = equipment("helmet_l2", "Helmet Lv.2", InventoryItemType::Helmet, 2);
  helmet3 = equipment("helmet_l3", "Helmet Lv.3", InventoryItemType::Helmet, 3);
  vest1 = equipment("vest_l1", "Vest Lv.1", InventoryItemType::Vest, 1);
  vest2 = equipment("vest_l2", "Vest Lv.2", InventoryItemType::Vest, 2);
  vest3 = equipment("vest_l3", "Vest Lv.3", InventoryItemType::Vest, 3);
  backpack1 = equipment("backpack_l1", "Backpack Lv.1", InventoryItemType::Backpack, 1);
  backpack2 = equipment("backpack_l2", "Backpack Lv.2", InventoryItemType::Backpack, 2);
  backpack3 = equipment("backpack_l3", "Backpack Lv.3", InventoryItemType::Backpack, 3);

  // The ammo class of each weapon comes from its config, not from this list. The last argument is
  // the reserve ammo that the pickup carries.
  weaponAssaultItem =
      CreateWeaponItem("weapon_assault", "Assault Rifle", MatchSceneAssembler::BuildPrimaryConfig(0), 60);
  weaponSmgItem = CreateWeaponItem("weapon_smg", "Viper SMG", MatchSceneAssembler::BuildSecondaryConfig(), 72);
  weaponMarksmanItem = CreateWeaponItem("weapon_marksman", "Scout DMR", MatchSceneAssembler::BuildPrimaryConfig(1), 40);
  weaponHeavyItem = CreateWeaponItem("weapon_heavy", "Heavy LMG", MatchSceneAssembler::BuildPrimaryConfig(2), 80);

  // The numbers are positional: vertical, horizontal, spread, reload, extraMag, fovOffset. For the
  // reflex optic 0.88 is the spread and -4 the fovOffset; the extended magazine passes 1.05 as
  // reload and 10 as extraMag.
  opticReflexItem = CreateAttachmentItem("optic_reflex", "Reflex Optic", AttachmentSlot::Optic, 1, 1, 0.88f, 1, 0, -4);
  optic2xItem = CreateAttachmentItem("optic_2x", "2x Optic", AttachmentSlot::Optic, 1, 1, 0.84f, 1, 0, -10);
  optic4xItem = CreateAttachmentItem("optic_4x", "4x Optic", AttachmentSlot::Optic, 1, 1, 0.8f, 1, 0, -20);
  optic6xItem = CreateAttachmentItem("optic_6x", "6x Optic", AttachmentSlot::Optic, 1, 1, 0.78f, 1, 0, -27);
  compensatorItem =
      CreateAttachmentItem("muzzle_compensator", "Compensator", AttachmentSlot::Muzzle, 0.82f, 0.78f, 0.96f, 1, 0, 0);
  gripItem = CreateAttachmentItem("grip_vertical", "Vertical Grip", AttachmentSlot::Grip, 0.76f, 0.92f, 0.9f, 1, 0, 0);
  extendedMagazineItem =
      CreateAttachmentItem("mag_extended", "Extended Magazine", AttachmentSlot::Magazine, 1, 1, 1, 1.05f, 10, 0);

  fragGrenadeItem = CreateThrowable("grenade_frag", "Frag Grenade", ThrowableKind::Frag);
  smokeGrenadeItem = CreateThrowable("grenade_smoke", "Smoke Grenade", ThrowableKind::Smoke);
  flashbangItem = CreateThrowable("grenade_flash", "Flashbang", ThrowableKind::Flash);
}

// The numbers are cumulative upper bounds, not single chances, and must rise down the list. An
// item's share is its bound minus the previous one: light ammo gets 0.27 - 0.15 = 12 %, the level
// 3 helmet 0.635 - 0.625 = 1 %. Raising one bound takes that share from the next item, and any
// change alters which items existing seeds produce.
std::vector<std::pair<RuntimeLootDirector::Item, double>> RuntimeLootDirector::Catalogue() const {
  return {
      {ammoMediumItem, 0.15},
      {ammoLightItem, 0.27},
      {ammoHeavyItem, 0.35},
      {armorPlateItem, 0.46},
      {medkitItem, 0.56},
      {helmet1, 0.6},
      {helmet2, 0.625},
      {helmet3, 0.635},
      {vest1, 0.675},
      {vest2, 0.705},
      {vest3, 0.715},
      {backpack1, 0.75},
      {backpack2, 0.785},
      {backpack3, 0.8},
      {weaponAssaultItem, 0.83},
      {weaponSmgItem, 0.855},
      {weaponMarksmanItem, 0.87},
      {weaponHeavyItem, 0.88},
      {opticReflexItem, 0.895},
      {optic2xItem, 0.905},
      {optic4xItem, 0.914},
      {optic6xItem, 0.92},
      {compensatorItem, 0.93},
      {gripItem, 0.94},
      {extendedMagazineItem, 0.95},
      {fragGrenadeItem, 0.97},
      {smokeGrenadeItem, 0.987},
      {flashbangItem, 1.0},
  };
}

RuntimeLootDirector::Item RuntimeLootDirector::SelectItem(double draw) const {
  const auto catalogue = Catalogue();
  for (const auto& [item, band] : catalogue) {
    // Each bound is exclusive: a draw of 0.61 passes 0.6 and picks helmet2, and a draw of exactly
    // 0.15 already belongs to light ammo. The return after the loop catches a draw of 1 or more.
    if (draw < band) return item;
  }
  return flashbangItem;
}

// ---- Placement ----

engine::Vector3 RuntimeLootDirector::CandidatePosition(int i, SeededRandom& rng) const {
  const float r0 = static_cast<float>((i % 4) * 24 + 18);
  const float r1 = std::min(mapRadius, r0 + 48.0f);
  const float radius = r0 + (r1 - r0) * engine::Mathf::Clamp(static_cast<float>(rng.NextUnit()), 0.0f, 1.0f);
  const float angle = (static_cast<float>(i) * 137.50777f + static_cast<float>(rng.NextUnit()) * 28.0f) * kDegToRad;
  return {radius * std::cos(angle), kCandidateHeight, radius * std::sin(angle)};
}

// Takes the first hit that is not water; a water hit is passed over and the next one is tried. The
// result is lifted by kGroundOffset and written only on success, so callers must check the return
// value.
bool RuntimeLootDirector::TryGround(const engine::Vector3& candidate, engine::Vector3& grounded) {
  const auto hits =
      engine::Physics::RaycastAll(candidate, engine::Vector3::down(), kGroundRayLength, engine::LayerMask::Everything(),
                                  engine::QueryTriggerInteraction::Ignore);
  for (const engine::RaycastHit& hit : hits) {
    if (!hit.collider || IsWaterName(hit.collider->gameObject()->name())) continue;
    grounded = hit.point + engine::Vector3::up() * kGroundOffset;
    return true;
  }
  return false;
}

void RuntimeLootDirector::FitCrate(engine::GameObject* crate) {
  if (!crate) return;
  const auto renderers = crate->GetComponentsInChildren<engine::Renderer>(true);
  if (renderers.empty()) return;
  // The fit uses the joint box of all renderers, so a crate built from several meshes is scaled as
  // one body.
  engine::Bounds joint = renderers.front()->bounds();
  for (std::size_t i = 1; i < renderers.size(); ++i) {
    if (renderers[i]) joint.Encapsulate(renderers[i]->bounds());
  }
  const engine::Vector3 size = joint.size();
  const float largest = std::max({size.x, size.y, size.z});
  // Keeps the division below away from zero for a crate without visible extent.
  if (largest <= 0.001f) return;
  // Aims at a longest edge of 1.05: a 2.1 crate gets factor 0.5. The clamp limits extreme models,
  // so an edge of 0.2 asks for 5.25, gets 3.5 and ends at 0.7.
  const float factor = engine::Mathf::Clamp(1.05f / largest, 0.15f, 3.5f);
  crate->transform()->SetLocalScale(crate->transform()->localScale() * factor);
}

// Creates one crate and returns its pickup, or null when the template cannot be instantiated. A
// collider or pickup already on the template is reused; otherwise one is added.
Inventory::LootPickup* RuntimeLootDirector::PlaceCrate(const engine::TemplateRef& crate, const Item& item,
                                                       std::string_view lootId, const engine::Vector3& position,
                                                       const engine::Quaternion& rotation, engine::Transform* parent,
                                                       std::string name, bool automatic) {
  engine::GameObject* go = engine::Instantiate(crate, position, rotation, parent);
  if (!go) return nullptr;
  go->SetName(std::move(name));
  FitCrate(go);
  engine::Collider* collider = go->GetComponent<engine::Collider>();
  if (!collider) collider = go->AddComponent<engine::BoxCollider>().get();
  // Ground rays ignore triggers, so with this flag set the collider is not taken for ground by the
  // slots that follow.
  if (collider) collider->SetIsTrigger(true);
  Inventory::LootPickup* pickup = go->GetComponent<Inventory::LootPickup>();
  if (!pickup) pickup = go->AddComponent<Inventory::LootPickup>().get();
  if (pickup) pickup->Configure(item, lootId, automatic);
  return pickup;
}

void RuntimeLootDirector::Start() {
  EnsureDefinitions();
  SpawnAll();
}

// Runs at most once per director. The flag is set before the template is loaded, so a failed load
// is reported once and not retried by later calls.
void RuntimeLootDirector::SpawnAll() {
  if (spawnRan_ || lootRoot || spawnedCount_ > 0) return;
  spawnRan_ = true;
  // Returns at once after Start, but lets SpawnAll work when it is called first.
  EnsureDefinitions();
  // A template assigned beforehand takes precedence over the resource.
  if (!crateTemplate) crateTemplate = engine::Resources::LoadTemplate(CrateResource);
  if (!crateTemplate) {
    engine::Log::Error(std::string(kMissingCrateError));
    return;
  }

  engine::GameObject* root = engine::GameObject::Create(std::string(LootRootName), transform());
  root->transform()->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
  lootRoot = root->transform();

  const std::string key = MatchSeeding::MatchKey();
  // The seed mixes the match with the world, so either one changes the layout. It may be negative,
  // which SeededRandom accepts.
  SeededRandom rng(MatchSeeding::StableHash(key, MatchSeeding::kLootStart) ^ worldSeed);
  for (int i = 0; i < targetLootCount; ++i) {
    // A draw is always below 1, so a spawnChance of 1 skips nothing. A skipped slot has used one
    // draw.
    if (rng.NextUnit() > static_cast<double>(spawnChance)) continue;
    engine::Vector3 grounded;
    // A slot without ground has used its two position draws but takes none for item and yaw. The
    // ground therefore also influences every later slot, and equal layouts need equal scenes at
    // this moment.
    if (!TryGround(CandidatePosition(i, rng), grounded)) continue;
    const Item item = SelectItem(rng.NextUnit());
    // Numbered by slot, not by crates spawned, so skipped slots leave gaps and the id does not
    // depend on the running count. Slot 7 of match m-42 becomes "runtime:m-42:loot:007".
    const std::string lootId = fmt::format("runtime:{}:loot:{:03}", key, i);
    // Held in radians and turned back into degrees for AngleAxis; a draw of 0.25 gives a quarter
    // turn.
    const float yaw = static_cast<float>(rng.NextUnit()) * 360.0f * kDegToRad;
    const engine::Quaternion rotation =
        engine::Quaternion::AngleAxis(yaw * engine::Mathf::Rad2Deg, engine::Vector3::up());
    // Weapons and attachments are configured as not automatic, as are the dynamic pickups below.
    const bool automatic = item->type != InventoryItemType::Weapon && item->type != InventoryItemType::Attachment;
    // Only crates that really came into being are counted, so the logged total can be lower than
    // targetLootCount.
    if (PlaceCrate(crateTemplate, item, lootId, grounded, rotation, lootRoot.get(),
                   fmt::format("Loot_{}_{:03}", item->itemId, i), automatic))
      ++spawnedCount_;
  }
  engine::Log::Info(fmt::format("ZOR Loot: spawned {} authored 3D loot crates for match {}.", spawnedCount_, key));
}

// Places one pickup at a given spot without a ground probe, random draws or the spawn counter. The
// caller supplies the loot id, and a missing item or blank id returns null before anything is
// loaded. The crate gets no parent, so it does not hang under the loot root.
Inventory::LootPickup* RuntimeLootDirector::SpawnDynamicWeaponPickup(const Item& item, std::string_view lootId,
                                                                     const engine::Vector3& position) {
  if (!item || engine::IsBlank(lootId)) return nullptr;
  const engine::TemplateRef crate = engine::Resources::LoadTemplate(CrateResource);
  if (!crate) {
    engine::Log::Error(std::string(kMissingCrateError));
    return nullptr;
  }
  return PlaceCrate(crate, item, lootId, position + engine::Vector3::up() * kGroundOffset,
                    engine::Quaternion::Euler(0.0f, 25.0f, 0.0f), nullptr, "DynamicLoot_" + item->itemId, false);
}

}  // namespace Zor::BattleRoyale
