#pragma once
// FragFalloff: the fragmentation damage of a frag grenade by distance from the blast: 105 at the centre, 38.06 at
// half radius, 15.75 at the 7.5 m edge, nothing beyond. Header-only: the match relay deals frag damage by the same
// rule and links nothing else of the player.
#include <algorithm>

namespace Zor::Player {

struct FragFalloff {
  static constexpr float kBlastRadius = 7.5f;
  static constexpr float kMaxDamage = 105.0f;

  /// t = 1 - clamp(d / radius, 0, 1); falloff = min(1, t x t); damage = maxDamage x (0.15 + 0.85 x falloff); 0 when
  /// d > radius.
  static float DamageAt(float distance, float radius = kBlastRadius, float maxDamage = kMaxDamage) {
    if (!(distance <= radius) || radius <= 0.0f) return 0.0f;
    const float t = 1.0f - std::clamp(distance / radius, 0.0f, 1.0f);
    const float falloff = std::min(1.0f, t * t);
    return maxDamage * (0.15f + 0.85f * falloff);
  }
};

}  // namespace Zor::Player
