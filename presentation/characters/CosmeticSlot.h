#pragma once
// The six cosmetic slots of a character, and the body regions an equipped item can cover.
#include <cstdint>

namespace Zor::Presentation {

/// A cosmetic slot; the values are stored and exchanged, so they never change.
enum class CosmeticSlot : std::int32_t {
  Head = 0,      ///< helmets
  Face = 1,      ///< visors
  Torso = 2,     ///< uniforms
  Legs = 3,      ///< trousers
  Backpack = 4,  ///< packs
  Parachute = 5  ///< canopies
};

/// Number of slots (the valid values are 0 .. kCosmeticSlotCount - 1).
inline constexpr int kCosmeticSlotCount = 6;

/// Body regions as a flag set: an item hides the regions it covers.
enum class BodyRegionMask : std::int32_t {
  None = 0,
  Head = 1,
  Hair = 2,
  Torso = 4,
  Arms = 8,
  Legs = 16
};

/// Bitwise union and intersection of region masks.
constexpr BodyRegionMask operator|(BodyRegionMask a, BodyRegionMask b) {
  return static_cast<BodyRegionMask>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr BodyRegionMask operator&(BodyRegionMask a, BodyRegionMask b) {
  return static_cast<BodyRegionMask>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}

/// The six slots in loadout order (Head to Parachute).
inline constexpr CosmeticSlot kCosmeticSlots[kCosmeticSlotCount] = {CosmeticSlot::Head,     CosmeticSlot::Face,
                                                                    CosmeticSlot::Torso,    CosmeticSlot::Legs,
                                                                    CosmeticSlot::Backpack, CosmeticSlot::Parachute};

}  // namespace Zor::Presentation
