/*
 * Evaluate replays the plan from its start on each call, spending the elapsed time on each wait
 * and shrink until it runs out. Each phase starts from the previous phase's target, so radii and
 * centres are worked out in order even for phases already over. Nothing is kept between calls, so
 * times may be asked for in any order.
 */
#include "match/SafeZoneTimeline.h"

#include <string>

#include "engine/math/Mathf.h"
#include "match/MatchSeeding.h"

namespace Zor::BattleRoyale {

float SafeZoneTimeline::Smooth(float t) {
  // Written as t * (3t) - t * (t * 2t).
  float s = t * (3.0f * t) - t * (t * (2.0f * t));
  return engine::Mathf::Clamp01(s);
}

float SafeZoneTimeline::NextRadius(float radius, float radiusFactor) {
  // In the default plan 190 x 0.72 gives 136.8; by the fourth phase the product falls below 12 and
  // the floor takes over.
  return engine::Mathf::Max(kMinimumRadius, engine::Mathf::Clamp(radiusFactor, 0.05f, 1.0f) * radius);
}

bool SafeZoneTimeline::IsInside(const engine::Vector3& center, float radius, const engine::Vector3& position) {
  const float dx = position.x - center.x;
  const float dz = position.z - center.z;
  return dx * dx + dz * dz <= radius * radius;
}

engine::Vector3 SafeZoneTimeline::PickNextCenter(std::string_view matchKey, const engine::Vector3& current,
                                                 float currentRadius, float nextRadius, float shiftFactor,
                                                 int phaseIndex, float playableHalfExtent) {
  // The phase index gives each phase its own draws, and the two suffixes separate angle from
  // distance. Changing this text moves the circles of existing match keys.
  const std::string prefix = std::string(matchKey) + ":zone:" + std::to_string(phaseIndex);
  const float a = MatchSeeding::Hash01(prefix + ":a");
  const float d = MatchSeeding::Hash01(prefix + ":d");
  const float angle = (a * 3.1415927f) * 2.0f;
  // Shrinking from 190 to 136.8 leaves 53.2 of room; a shift of 0.35 allows 18.62, and a distance
  // draw of 0 still moves the centre 35% of that, about 6.5.
  const float distance =
      (engine::Mathf::Max(0.0f, currentRadius - nextRadius) * engine::Mathf::Clamp(shiftFactor, 0.0f, 1.0f)) *
      (d * 0.65f + 0.35f);
  float x = current.x + engine::Mathf::Cos(angle) * distance;
  float z = current.z + engine::Mathf::Sin(angle) * distance;
  // Lower bound first: when the bounds cross, the lower one wins.
  const float low = nextRadius - playableHalfExtent;
  const float high = playableHalfExtent - nextRadius;
  x = engine::Mathf::Clamp(x, low, high);
  z = engine::Mathf::Clamp(z, low, high);
  return {x, 0.0f, z};
}

SafeZoneTimeline::State SafeZoneTimeline::Evaluate(const SafeZonePlan& plan, std::string_view matchKey,
                                                   const engine::Vector3& initialCenter, float playableHalfExtent,
                                                   float elapsedSeconds) {
  engine::Vector3 center = initialCenter;
  float radius = plan.initialRadius;
  float b = engine::Mathf::Max(0.0f, elapsedSeconds);
  const int count = static_cast<int>(plan.phases.size());
  for (int i = 0; i < count; ++i) {
    const auto& p = plan.phases[static_cast<std::size_t>(i)];
    const float nextRadius = NextRadius(radius, p.radiusFactor);
    const engine::Vector3 nextCenter =
        PickNextCenter(matchKey, center, radius, nextRadius, p.centerShiftFactor, i, playableHalfExtent);
    const float wait = engine::Mathf::Max(0.0f, p.waitSeconds);
    // The floor of 1 also keeps the division below away from zero.
    const float shrink = engine::Mathf::Max(1.0f, p.shrinkSeconds);
    if (b < wait)
      return {i, PhaseState::Waiting, center, radius, nextCenter, nextRadius, wait - b, p.damagePerSecond};
    const float e = b - wait;
    if (e < shrink) {
      const float s = Smooth(engine::Mathf::Clamp01(e / shrink));
      const engine::Vector3 c = center + (nextCenter - center) * s;
      const float r = radius + (nextRadius - radius) * s;
      return {i, PhaseState::Shrinking, c, r, nextCenter, nextRadius, shrink - e, p.damagePerSecond};
    }
    // Time exactly at a shrink's end carries 0 into the next phase, which then starts waiting.
    b = e - shrink;
    center = nextCenter;
    radius = nextRadius;
  }
  return {count, PhaseState::Complete, center, radius, center, radius, 0.0f,
          count > 0 ? plan.phases.back().damagePerSecond : 0.0f};
}

}  // namespace Zor::BattleRoyale
