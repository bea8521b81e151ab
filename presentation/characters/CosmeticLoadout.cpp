/*
 * Maps a slot to its field in one place, which both the reader and the writer go through.
 */
#include "presentation/characters/CosmeticLoadout.h"

namespace Zor::Presentation {

namespace {
// Being a template, it yields a pointer to const for Get and a mutable one for Set from the same
// switch.
template <typename Loadout>
auto* Field(Loadout& loadout, CosmeticSlot slot) {
  using FieldPtr = decltype(&loadout.headItemId);
  switch (slot) {
    case CosmeticSlot::Head: return &loadout.headItemId;
    case CosmeticSlot::Face: return &loadout.faceItemId;
    case CosmeticSlot::Torso: return &loadout.torsoItemId;
    case CosmeticSlot::Legs: return &loadout.legsItemId;
    case CosmeticSlot::Backpack: return &loadout.backpackItemId;
    case CosmeticSlot::Parachute: return &loadout.parachuteItemId;
  }
  // A typed null is needed: a bare nullptr would not match the pointer type deduced from the other
  // returns.
  return FieldPtr{};
}
}  // namespace

std::optional<std::string> CosmeticLoadout::Get(CosmeticSlot slot) const {
  const auto* field = Field(*this, slot);
  // The fallback holds an empty text, so it differs from a field that holds none.
  return field ? *field : std::optional<std::string>(std::string());
}

void CosmeticLoadout::Set(CosmeticSlot slot, std::optional<std::string> itemId) {
  if (auto* field = Field(*this, slot)) *field = std::move(itemId);
}

}  // namespace Zor::Presentation
