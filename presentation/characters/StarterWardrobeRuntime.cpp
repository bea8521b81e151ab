/*
 * Copies a loadout to and from the preference store, one string per slot. Both directions build
 * their keys with KeyOf from the same arrays, so an id saved for a slot is read back into that
 * slot. Ids are not checked against the catalog.
 */
#include "presentation/characters/StarterWardrobeRuntime.h"

#include <array>
#include <string>

#include "engine/core/PlayerPrefs.h"

namespace Zor::Presentation {

namespace {

constexpr std::array<CosmeticSlot, kCosmeticSlotCount> kSlots = {CosmeticSlot::Head,  CosmeticSlot::Face,
                                                                 CosmeticSlot::Torso, CosmeticSlot::Legs,
                                                                 CosmeticSlot::Backpack, CosmeticSlot::Parachute};
// Paired with kSlots by index: entry 2 gives "zor.wardrobe.torso" for Torso. Reordering one array
// alone, or renaming an entry, would cut off or mix up values already stored.
constexpr std::array<std::string_view, kCosmeticSlotCount> kSlotNames = {"head", "face",     "torso",
                                                                         "legs", "backpack", "parachute"};

std::string KeyOf(std::size_t index) { return std::string(StarterWardrobeRuntime::Prefix) + std::string(kSlotNames[index]); }

}  // namespace

CosmeticLoadout StarterWardrobeRuntime::LoadLocal() {
  const CosmeticLoadout defaults;
  CosmeticLoadout loadout;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    loadout.Set(kSlots[i], engine::PlayerPrefs::GetString(KeyOf(i), defaults.Get(kSlots[i]).value_or("")));
  }
  return loadout;
}

void StarterWardrobeRuntime::SaveLocal(const std::optional<CosmeticLoadout>& loadout) {
  if (!loadout) return;
  const CosmeticLoadout defaults;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    const auto value = loadout->Get(kSlots[i]);
    engine::PlayerPrefs::SetString(KeyOf(i), value ? *value : defaults.Get(kSlots[i]).value_or(""));
  }
  // Runs once after the loop, so one save covers all six strings.
  engine::PlayerPrefs::Save();
}

}  // namespace Zor::Presentation
