/*
 * Converts between weapons, the short strings that describe them and the inventory items that
 * carry them. Two mappings do the work: weapon classes to profile strings and back to stock
 * configurations, and a fixed table that gives each attachment id its values. CaptureWeapon reads
 * a live weapon and keeps its own configuration and attachments, while BuildWeaponItem starts from
 * strings and rebuilds everything from stock data. Unknown strings give an empty result instead of
 * an error.
 */
#include "player/WeaponLootCodec.h"

#include "engine/text/Text.h"
#include "player/HitscanWeapon.h"
#include "player/StockWeaponConfigs.h"

namespace Zor::Inventory {

using Combat::AttachmentSlot;
using Combat::WeaponClass;

namespace {

// One table row. The rows are filled by position, so a change in the field order must be made in
// every row too. The string views point at literals, which live as long as the program.
struct KnownAttachment {
  std::string_view id;
  std::string_view display;
  AttachmentSlot slot;
  float vertical;
  float horizontal;
  float spread;
  float reload;
  int extraMag;
  float fovOffset;
};

// A row added here is known at once to the id check, the id lookup and the builder. Ids must stay
// unique, because the search returns the first match.
constexpr KnownAttachment kKnownAttachments[] = {
    {"optic_reflex", "Reflex Optic", AttachmentSlot::Optic, 1.0f, 1.0f, 0.88f, 1.0f, 0, -4.0f},
    {"optic_2x", "2x Optic", AttachmentSlot::Optic, 1.0f, 1.0f, 0.84f, 1.0f, 0, -10.0f},
    {"optic_4x", "4x Optic", AttachmentSlot::Optic, 1.0f, 1.0f, 0.80f, 1.0f, 0, -20.0f},
    {"optic_6x", "6x Optic", AttachmentSlot::Optic, 1.0f, 1.0f, 0.78f, 1.0f, 0, -27.0f},
    {"muzzle_compensator", "Compensator", AttachmentSlot::Muzzle, 0.82f, 0.78f, 0.96f, 1.0f, 0, 0.0f},
    {"grip_vertical", "Vertical Grip", AttachmentSlot::Grip, 0.76f, 0.92f, 0.90f, 1.0f, 0, 0.0f},
    {"mag_extended", "Extended Magazine", AttachmentSlot::Magazine, 1.0f, 1.0f, 1.0f, 1.05f, 10, 0.0f},
};

// Compares the whole id exactly, case and spaces included. The result points into the constant
// table, so it stays valid and nobody owns it.
const KnownAttachment* FindKnown(std::string_view id) {
  for (const KnownAttachment& known : kKnownAttachments) {
    if (known.id == id) return &known;
  }
  return nullptr;
}

}  // namespace

// The strings returned here must match those BuildConfig accepts, LMG being "heavy" in both. The
// mapping goes by class alone, so a customised assault configuration comes back from its profile
// as the stock one.
std::string WeaponLootCodec::ProfileForConfig(const Combat::WeaponConfig* config) {
  if (!config) return "";
  switch (config->weaponClass) {
    case WeaponClass::Assault:
      return "assault";
    case WeaponClass::SMG:
      return "smg";
    case WeaponClass::Marksman:
      return "marksman";
    case WeaponClass::LMG:
      return "heavy";
    // Shotgun, Sniper and Pistol end up here, as does any value outside the enumeration.
    default:
      return "";
  }
}

WeaponLootCodec::Config WeaponLootCodec::BuildConfig(std::string_view profile) {
  // The numbers passed to BuildPrimary are tied to its order of weapons: 0 must remain the assault
  // weapon, 1 the marksman and 2 the heavy one.
  if (profile == "assault") return Combat::StockWeaponConfigs::BuildPrimary(0);
  if (profile == "smg") return Combat::StockWeaponConfigs::BuildSecondary();
  if (profile == "marksman") return Combat::StockWeaponConfigs::BuildPrimary(1);
  if (profile == "heavy") return Combat::StockWeaponConfigs::BuildPrimary(2);
  return nullptr;
}

bool WeaponLootCodec::IsKnownAttachment(std::string_view id) { return FindKnown(id) != nullptr; }

std::string WeaponLootCodec::AttachmentId(const Combat::WeaponAttachmentDefinition* definition) {
  if (!definition || engine::IsBlank(definition->attachmentId)) return "";
  // Trimming comes before the lookup because the table match is exact: " optic_2x " is reported as
  // "optic_2x", though IsKnownAttachment would refuse the untrimmed text.
  std::string id = engine::Trim(definition->attachmentId);
  return IsKnownAttachment(id) ? id : "";
}

WeaponLootCodec::Attachment WeaponLootCodec::BuildAttachment(std::string_view id) {
  const KnownAttachment* known = FindKnown(id);
  if (!known) return nullptr;
  return CreateAttachment(known->id, known->display, known->slot, known->vertical, known->horizontal, known->spread,
                          known->reload, known->extraMag, known->fovOffset);
}

// Does not consult the table, so any id is accepted; AttachmentId later answers "" for one that is
// not listed. The texts are copied, so the views need not outlive the call.
WeaponLootCodec::Attachment WeaponLootCodec::CreateAttachment(std::string_view id, std::string_view display,
                                                              AttachmentSlot slot, float vertical, float horizontal,
                                                              float spread, float reload, int extraMag,
                                                              float fovOffset) {
  auto definition = std::make_shared<Combat::WeaponAttachmentDefinition>();
  definition->attachmentId = std::string(id);
  definition->displayName = std::string(display);
  definition->slot = slot;
  definition->verticalRecoilMultiplier = vertical;
  definition->horizontalRecoilMultiplier = horizontal;
  definition->spreadMultiplier = spread;
  definition->reloadMultiplier = reload;
  definition->extraMagazineCapacity = extraMag;
  definition->adsFovOffset = fovOffset;
  return definition;
}

WeaponLootCodec::Item WeaponLootCodec::CaptureWeapon(const Combat::HitscanWeapon* weapon) {
  if (!weapon || !weapon->Config()) return nullptr;
  const auto& config = weapon->Config();
  auto item = std::make_shared<InventoryItem>();
  // An assault weapon becomes "dropped_weapon_assault"; a class without a profile, such as
  // Shotgun, leaves just the prefix.
  item->itemId = "dropped_weapon_" + ProfileForConfig(config.get());
  item->displayName = config->displayName;
  item->type = InventoryItemType::Weapon;
  // Takes the weapon's own configuration, not a stock one rebuilt from the profile, so changed
  // stats survive the drop.
  item->weaponConfig = config;
  item->ammoClass = config->ammoClass;
  item->maxStack = 1;
  // Loaded rounds travel in weaponMagazineAmmo below, so this count stays 0 and they are not
  // listed twice.
  item->ammoAmount = 0;
  item->weight = 0.0f;
  item->weaponMagazineAmmo = weapon->AmmoInMagazine();
  item->weaponOptic = weapon->GetAttachment(AttachmentSlot::Optic);
  item->weaponMuzzle = weapon->GetAttachment(AttachmentSlot::Muzzle);
  item->weaponMagazine = weapon->GetAttachment(AttachmentSlot::Magazine);
  item->weaponGrip = weapon->GetAttachment(AttachmentSlot::Grip);
  return item;
}

WeaponLootCodec::Item WeaponLootCodec::BuildWeaponItem(std::string_view profile, int magazineAmmo,
                                                       std::string_view opticId, std::string_view muzzleId,
                                                       std::string_view magazineId, std::string_view gripId) {
  Config config = BuildConfig(profile);
  // An unknown profile stops here, before an item is made.
  if (!config) return nullptr;
  auto item = std::make_shared<InventoryItem>();
  item->itemId = "dynamic_weapon_" + std::string(profile);
  item->displayName = config->displayName;
  item->type = InventoryItemType::Weapon;
  item->ammoClass = config->ammoClass;
  // The configuration is moved away here, so its name and ammo class have to be read on the lines
  // above.
  item->weaponConfig = std::move(config);
  item->weaponMagazineAmmo = magazineAmmo;
  // An unknown or empty id gives no definition, so that slot is left empty and the weapon item is
  // still built.
  item->weaponOptic = BuildAttachment(opticId);
  item->weaponMuzzle = BuildAttachment(muzzleId);
  item->weaponMagazine = BuildAttachment(magazineId);
  item->weaponGrip = BuildAttachment(gripId);
  item->weight = 0.0f;
  item->maxStack = 1;
  item->ammoAmount = 0;
  return item;
}

}  // namespace Zor::Inventory
