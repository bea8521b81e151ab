#pragma once
// CosmeticLoadout: the six equipped cosmetic item ids of one player, one per slot. Stored on the device, exchanged
// with the game API and sent to the match relay. Any field may hold any text, or none (which is not the empty text).
#include <optional>
#include <string>

#include "engine/core/FieldMacros.h"
#include "presentation/characters/CosmeticSlot.h"

namespace Zor::Presentation {

struct CosmeticLoadout {
  std::optional<std::string> headItemId = std::string("head_default");
  std::optional<std::string> faceItemId = std::string("face_none");
  std::optional<std::string> torsoItemId = std::string("torso_default");
  std::optional<std::string> legsItemId = std::string("legs_default");
  std::optional<std::string> backpackItemId = std::string("backpack_default");
  std::optional<std::string> parachuteItemId = std::string("parachute_default");

  /// The id held for `slot` (none stays none); the empty text for a value outside 0..5.
  std::optional<std::string> Get(CosmeticSlot slot) const;
  /// Stores `itemId` unchanged (none included) in the slot's field; a value outside 0..5 changes nothing.
  void Set(CosmeticSlot slot, std::optional<std::string> itemId);

  bool operator==(const CosmeticLoadout&) const = default;

  ZOR_RECORD(headItemId, faceItemId, torsoItemId, legsItemId, backpackItemId, parachuteItemId)
};

}  // namespace Zor::Presentation
