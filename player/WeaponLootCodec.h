#pragma once
// WeaponLootCodec: turns a weapon into loot and back. A weapon in the world or in a death crate travels as a short
// profile string ("assault", "smg", "marksman", "heavy") and up to four attachment ids, the same on every client; the
// codec maps configurations to profiles, profiles back to stock configurations, attachments to ids and back, and
// builds the item a weapon pickup carries. Everything it makes is a new run-time object.
#include <memory>
#include <string>
#include <string_view>

#include "player/AttachmentSlot.h"
#include "player/InventoryItem.h"
#include "player/WeaponAttachmentDefinition.h"
#include "player/WeaponConfig.h"

namespace Zor::Combat {
class HitscanWeapon;
}

namespace Zor::Inventory {

class WeaponLootCodec {
 public:
  using Config = std::shared_ptr<Combat::WeaponConfig>;
  using Attachment = std::shared_ptr<Combat::WeaponAttachmentDefinition>;
  using Item = std::shared_ptr<InventoryItem>;

  /// The profile of the configuration's class ("" for none and for classes that cannot become loot).
  static std::string ProfileForConfig(const Combat::WeaponConfig* config);
  /// A new stock configuration for the profile; none for any other string.
  static Config BuildConfig(std::string_view profile);
  /// Whether `id` is one of the seven known attachment ids (exact comparison).
  static bool IsKnownAttachment(std::string_view id);
  /// The trimmed id of a known attachment; "" for none, a blank id or an unknown one.
  static std::string AttachmentId(const Combat::WeaponAttachmentDefinition* definition);
  /// A new definition for a known id; none for anything else.
  static Attachment BuildAttachment(std::string_view id);
  /// A new definition with the given values.
  static Attachment CreateAttachment(std::string_view id, std::string_view display, Combat::AttachmentSlot slot,
                                     float vertical, float horizontal, float spread, float reload, int extraMag,
                                     float fovOffset);
  /// A new Weapon item describing the weapon as it is now (its own configuration, magazine and attachments, no
  /// reserve rounds); none for no weapon or one without a configuration.
  static Item CaptureWeapon(const Combat::HitscanWeapon* weapon);
  /// A new Weapon item of the profile's stock weapon with the magazine count as given and the attachments of the
  /// known ids; none when the profile builds no configuration.
  static Item BuildWeaponItem(std::string_view profile, int magazineAmmo, std::string_view opticId,
                              std::string_view muzzleId, std::string_view magazineId, std::string_view gripId);

  WeaponLootCodec() = delete;
};

}  // namespace Zor::Inventory
