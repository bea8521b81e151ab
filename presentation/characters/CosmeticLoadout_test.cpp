/*
 * Checks reads and writes with a slot value past the last one, and that none and the empty text
 * stay different.
 */
#include "presentation/characters/CosmeticLoadout.h"

#include <gtest/gtest.h>

namespace Zor::Presentation {
namespace {

TEST(CosmeticLoadoutTest, SlotsOutsideTheSixReadEmptyAndChangeNothing) {
  CosmeticLoadout loadout;
  EXPECT_EQ(loadout.Get(CosmeticSlot::Face), std::optional<std::string>("face_none"));
  // 6 is the first value after Parachute (5), so no case of the switch matches it.
  EXPECT_EQ(loadout.Get(static_cast<CosmeticSlot>(6)), std::optional<std::string>(""));
  loadout.Set(static_cast<CosmeticSlot>(6), std::string("x"));
  // Comparing with a fresh loadout covers all six fields at once.
  EXPECT_EQ(loadout, CosmeticLoadout{});
}

TEST(CosmeticLoadoutTest, SetKeepsNoneApartFromEmpty) {
  CosmeticLoadout loadout;
  loadout.Set(CosmeticSlot::Head, std::nullopt);
  loadout.Set(CosmeticSlot::Legs, std::string());
  EXPECT_FALSE(loadout.Get(CosmeticSlot::Head).has_value());
  EXPECT_EQ(loadout.Get(CosmeticSlot::Legs), std::optional<std::string>(""));
}

}  // namespace
}  // namespace Zor::Presentation
