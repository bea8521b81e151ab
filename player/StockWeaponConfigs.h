#pragma once
// StockWeaponConfigs: builds the four stock weapon configurations (assault rifle, marksman rifle, light machine gun,
// submachine gun). Every call builds a new run-time record owned by the caller. The match scene assembler's builders
// forward here, so that player code (the weapon loot codec) can build stock weapons without the match library.
#include <memory>

#include "player/WeaponConfig.h"

namespace Zor::Combat {

class StockWeaponConfigs {
 public:
  /// Loadout clamped to 0..2: 0 the assault rifle, 1 the marksman rifle, 2 the light machine gun.
  static std::shared_ptr<WeaponConfig> BuildPrimary(int loadout);
  /// The submachine gun.
  static std::shared_ptr<WeaponConfig> BuildSecondary();

  StockWeaponConfigs() = delete;
};

}  // namespace Zor::Combat
