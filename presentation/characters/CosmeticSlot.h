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

}  // namespace Zor::Presentation
