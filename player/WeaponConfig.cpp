/*
 * Derives a weapon's bullet kind, its damage at a distance and its allowed fire modes from the
 * record's own fields.
 */
#include "player/WeaponConfig.h"

#include <algorithm>

#include "engine/math/Mathf.h"

namespace Zor::Combat {

bool WeaponConfig::UsesProjectileBallistics() const {
  return forceProjectileBallistics || weaponClass == WeaponClass::Marksman || weaponClass == WeaponClass::Sniper;
}

float WeaponConfig::EvaluateDamage(float distance) const {
  const float start = damageFalloffStart;
  float end = std::min(range, damageFalloffEnd);
  // Keeps the slope from running backwards: start 50 with end 20 becomes 50 to 50.01.
  if (end < start + 0.01f) end = start + 0.01f;
  if (distance <= start) return damage;
  // Beside a very large start the added 0.01 can round away, leaving a span of 0; damage then
  // stays full.
  const float span = end - start;
  const float t = span != 0.0f ? engine::Mathf::Clamp01((distance - start) / span) : 0.0f;
  const float floor = std::min(damage, minimumDamage);
  return damage + t * (floor - damage);
}

bool WeaponConfig::Supports(WeaponFireMode mode) const {
  switch (mode) {
    case WeaponFireMode::Semi:
      return supportsSemi;
    case WeaponFireMode::Burst:
      return supportsBurst;
    case WeaponFireMode::Auto:
      return supportsAuto;
  }
  return false;
}

}  // namespace Zor::Combat
