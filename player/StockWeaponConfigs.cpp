/*
 * Fills weapon records with fixed numbers for four guns: three primaries chosen by index and one
 * secondary. Each call allocates its own record, so a caller may change it without affecting
 * another's. Fields not assigned here keep the defaults of WeaponConfig, so a change to those
 * defaults also changes these guns.
 */
#include "player/StockWeaponConfigs.h"

#include <algorithm>

namespace Zor::Combat {

// Sets what the three primaries share, then lets the switch add what differs. They all carry the
// same weaponId, so the id alone can't tell them apart; displayName and weaponClass can.
std::shared_ptr<WeaponConfig> StockWeaponConfigs::BuildPrimary(int loadout) {
  auto config = std::make_shared<WeaponConfig>();
  config->weaponId = "runtime_rifle";
  config->forceProjectileBallistics = true;
  config->bulletGravityScale = 1.0f;
  config->bulletDrag = 0.012f;
  config->supportsSemi = true;
  // Clamping makes any int valid: -4 gives 0 and 9 gives 2, so no call returns a record with only
  // the shared fields filled.
  switch (std::clamp(loadout, 0, 2)) {
    case 0:
      config->displayName = "Assault Rifle";
      config->weaponClass = WeaponClass::Assault;
      config->ammoClass = AmmoClass::Medium;
      config->damage = 29.0f;
      config->minimumDamage = 18.0f;
      // In all four guns the falloff start lies below its end and the end below the range, here
      // 50, 180 and 190; keep that order when tuning.
      config->range = 190.0f;
      config->damageFalloffStart = 50.0f;
      config->damageFalloffEnd = 180.0f;
      config->bulletVelocity = 760.0f;
      config->roundsPerSecond = 9.2f;
      config->magazineSize = 30;
      config->reloadSeconds = 2.0f;
      config->defaultFireMode = WeaponFireMode::Auto;
      config->supportsBurst = true;
      config->supportsAuto = true;
      config->spreadDegrees = 0.72f;
      config->adsSpreadMultiplier = 0.46f;
      config->verticalRecoil = 1.22f;
      config->horizontalRecoil = 0.43f;
      config->recoilGrowthPerShot = 0.043f;
      config->adsFov = 48.0f;
      break;
    case 1:
      config->displayName = "Scout DMR";
      config->weaponClass = WeaponClass::Marksman;
      config->ammoClass = AmmoClass::Heavy;
      config->damage = 43.0f;
      config->minimumDamage = 30.0f;
      config->range = 310.0f;
      config->damageFalloffStart = 90.0f;
      config->damageFalloffEnd = 300.0f;
      config->bulletVelocity = 880.0f;
      config->roundsPerSecond = 4.6f;
      config->magazineSize = 20;
      config->reloadSeconds = 1.9f;
      // Must be Semi, as burst and auto are both off for this gun.
      config->defaultFireMode = WeaponFireMode::Semi;
      config->supportsBurst = false;
      config->supportsAuto = false;
      config->spreadDegrees = 0.26f;
      config->adsSpreadMultiplier = 0.32f;
      config->verticalRecoil = 1.75f;
      config->horizontalRecoil = 0.52f;
      config->recoilGrowthPerShot = 0.035f;
      config->adsFov = 44.0f;
      break;
    // Reached only by 2 after the clamp; being the default also guarantees that one branch runs.
    default:
      config->displayName = "Heavy LMG";
      config->weaponClass = WeaponClass::LMG;
      config->ammoClass = AmmoClass::Heavy;
      config->damage = 32.0f;
      config->minimumDamage = 20.0f;
      config->range = 205.0f;
      config->damageFalloffStart = 55.0f;
      config->damageFalloffEnd = 195.0f;
      config->bulletVelocity = 690.0f;
      config->roundsPerSecond = 8.0f;
      config->magazineSize = 48;
      config->reloadSeconds = 2.65f;
      config->defaultFireMode = WeaponFireMode::Auto;
      config->supportsBurst = false;
      config->supportsAuto = true;
      config->spreadDegrees = 0.96f;
      config->adsSpreadMultiplier = 0.48f;
      config->verticalRecoil = 1.48f;
      config->horizontalRecoil = 0.68f;
      config->recoilGrowthPerShot = 0.055f;
      // The one gun that overrides this multiplier; the others keep the default.
      config->adsMoveMultiplier = 0.62f;
      config->adsFov = 48.0f;
      break;
  }
  return config;
}

std::shared_ptr<WeaponConfig> StockWeaponConfigs::BuildSecondary() {
  auto config = std::make_shared<WeaponConfig>();
  config->weaponId = "runtime_smg";
  config->displayName = "Viper SMG";
  config->weaponClass = WeaponClass::SMG;
  config->ammoClass = AmmoClass::Light;
  config->damage = 19.0f;
  config->minimumDamage = 12.0f;
  config->range = 105.0f;
  config->damageFalloffStart = 28.0f;
  config->damageFalloffEnd = 100.0f;
  config->bulletVelocity = 430.0f;
  // Gravity scale and drag are not assigned for this gun, unlike the primaries, so its ballistics
  // use the defaults.
  config->forceProjectileBallistics = true;
  config->roundsPerSecond = 13.0f;
  config->magazineSize = 32;
  config->reloadSeconds = 1.55f;
  config->defaultFireMode = WeaponFireMode::Auto;
  config->supportsSemi = true;
  // Burst support and recoil growth per shot are left to the defaults too.
  config->supportsAuto = true;
  config->spreadDegrees = 1.18f;
  config->adsSpreadMultiplier = 0.52f;
  config->verticalRecoil = 0.82f;
  config->horizontalRecoil = 0.6f;
  config->adsFov = 50.0f;
  return config;
}

}  // namespace Zor::Combat
