#pragma once
// WeaponConfig: the stats record of one weapon kind, a shared read-only data asset. Weapons refer to it and never
// change it; one record may serve many weapons. Authored values stay inside their editor bounds; records built in code
// are not clamped here (the weapon applies its own run-time floors).
#include <string>

#include "engine/core/Asset.h"
#include "player/AmmoClass.h"
#include "player/WeaponClass.h"
#include "player/WeaponFireMode.h"

namespace Zor::Combat {

class WeaponConfig final : public engine::Asset {
 public:
  WeaponConfig() : engine::Asset("WeaponConfig") {}

  /// True when forceProjectileBallistics is set or the class is Marksman or Sniper.
  bool UsesProjectileBallistics() const;
  /// Damage of one hit `distance` metres away: full up to the falloff start, then linear down to the minimum at the
  /// falloff end (capped at `range`, and at least 0.01 m past the start).
  float EvaluateDamage(float distance) const;
  /// Whether the fire mode is allowed; false for a value outside the enumeration.
  bool Supports(WeaponFireMode mode) const;

  std::string_view TypeName() const override { return "WeaponConfig"; }

  // Identity.
  std::string weaponId = "rifle";
  std::string displayName = "Rifle";
  WeaponClass weaponClass = WeaponClass::Assault;
  AmmoClass ammoClass = AmmoClass::Medium;  ///< pool the weapon reloads from

  // Damage / ballistics.
  float damage = 28.0f;              ///< at least 1
  float minimumDamage = 17.0f;       ///< at least 0; never raises damage above `damage`
  float range = 180.0f;              ///< metres, at least 1: ray length, bullet travel, cap on the falloff end
  float damageFalloffStart = 45.0f;  ///< metres, at least 0
  float damageFalloffEnd = 180.0f;   ///< metres, at least 1
  float bulletVelocity = 700.0f;     ///< m/s, at least 1
  float bulletGravityScale = 1.0f;   ///< 0 to 2
  float bulletDrag = 0.012f;         ///< 1/s, 0 to 0.25
  bool forceProjectileBallistics = false;

  // Fire control.
  float roundsPerSecond = 10.0f;  ///< at least 0.01
  int magazineSize = 30;          ///< at least 1, before attachments
  float reloadSeconds = 2.1f;     ///< at least 0.1, before attachments
  WeaponFireMode defaultFireMode = WeaponFireMode::Auto;
  bool supportsSemi = true;
  bool supportsBurst = false;
  bool supportsAuto = true;
  int burstCount = 3;  ///< 2 to 5

  // Accuracy.
  float spreadDegrees = 0.75f;           ///< 0 to 10: bound of the random deviation on each axis
  float adsSpreadMultiplier = 0.48f;     ///< 0.1 to 1
  float movingSpreadMultiplier = 1.85f;  ///< 1 to 4, at full movement speed
  float crouchSpreadMultiplier = 0.78f;  ///< 0.2 to 1
  float proneSpreadMultiplier = 0.58f;   ///< 0.2 to 1
  float bloomPerShot = 0.035f;           ///< 0 to 0.5
  float maxBloom = 0.35f;                ///< 0 to 2
  float bloomRecoveryPerSecond = 0.65f;  ///< at least 0.1

  // Feel.
  float verticalRecoil = 1.25f;          ///< 0 to 5
  float horizontalRecoil = 0.45f;        ///< 0 to 5
  float recoilGrowthPerShot = 0.045f;    ///< 0 to 0.5
  float maxRecoilGrowth = 1.38f;         ///< 1 to 2
  float recoilRecoveryPerSecond = 0.9f;  ///< at least 0.1
  float adsMoveMultiplier = 0.72f;       ///< 0.2 to 1; carried for authored data
  float adsFov = 52.0f;                  ///< degrees, 20 to 75, read by the aiming camera

  // Attachment support.
  bool supportsOptic = true;
  bool supportsMuzzle = true;
  bool supportsMagazine = true;
  bool supportsGrip = true;
};

}  // namespace Zor::Combat
