#pragma once
// SafeZoneTimeline: the safe zone as a pure function of its plan, the match key and the elapsed match time. Every
// client replays the relay's clock through it, and the match relay computes zone damage from it, so both see the
// same circle at every moment (single precision, in this exact order of operations).
#include <string_view>

#include "engine/math/Vector3.h"
#include "match/SafeZonePlan.h"

namespace Zor::BattleRoyale {

class SafeZoneTimeline {
 public:
  enum class PhaseState : int {
    Waiting = 0,    ///< before a phase's shrink
    Shrinking = 1,  ///< the circle moves towards the phase's target
    Complete = 2,   ///< every phase is over; the final circle and damage stay
  };

  /// The zone at one moment.
  struct State {
    int phaseIndex = -1;  ///< the phase under way; the number of phases once Complete
    PhaseState state = PhaseState::Waiting;
    engine::Vector3 center;
    float radius = 0.0f;
    engine::Vector3 targetCenter;
    float targetRadius = 0.0f;
    float remaining = 0.0f;        ///< seconds left in this state (0 once Complete)
    float damagePerSecond = 0.0f;  ///< outside the circle
  };

  /// Smallest radius a phase shrinks to.
  static constexpr float kMinimumRadius = 12.0f;

  /// The zone `elapsedSeconds` (negative counts as 0) after the first phase began, for a plan starting at
  /// `initialCenter` inside a square play area of half side `playableHalfExtent`.
  static State Evaluate(const SafeZonePlan& plan, std::string_view matchKey, const engine::Vector3& initialCenter,
                        float playableHalfExtent, float elapsedSeconds);
  /// The centre of the next phase, from the match key.
  static engine::Vector3 PickNextCenter(std::string_view matchKey, const engine::Vector3& current, float currentRadius,
                                        float nextRadius, float shiftFactor, int phaseIndex,
                                        float playableHalfExtent);
  /// max(kMinimumRadius, clamp(radiusFactor, 0.05, 1) x radius).
  static float NextRadius(float radius, float radiusFactor);
  /// 3t^2 - 2t^3, clamped to [0, 1].
  static float Smooth(float t);
  /// True when `position` lies within the circle on the horizontal plane (the boundary counts as inside).
  static bool IsInside(const engine::Vector3& center, float radius, const engine::Vector3& position);

  SafeZoneTimeline() = delete;
};

}  // namespace Zor::BattleRoyale
