#pragma once
// StarterWardrobeRuntime: the device's copy of the equipped loadout, six strings in the preference store under
// "zor.wardrobe." + the slot name in lower case ("zor.wardrobe.head", ...), each defaulting to its slot's starter id.
#include <optional>
#include <string_view>

#include "presentation/characters/CosmeticLoadout.h"

namespace Zor::Presentation {

class StarterWardrobeRuntime {
 public:
  static constexpr std::string_view Prefix = "zor.wardrobe.";

  /// A new loadout read from the six keys (an absent key gives its slot's starter id); never fails.
  static CosmeticLoadout LoadLocal();
  /// Nothing for no loadout; otherwise writes the six keys (head, face, torso, legs, backpack, parachute; a field
  /// that is none as its slot's starter id, an empty text unchanged) and saves the preference store at once.
  static void SaveLocal(const std::optional<CosmeticLoadout>& loadout);

  StarterWardrobeRuntime() = delete;
};

}  // namespace Zor::Presentation
