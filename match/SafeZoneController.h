#pragma once
// SafeZoneController: the safe zone. From its initialisation it runs its plan on the local scaled clock (a wait, then
// a shrink, per phase); once the world clock hands it the relay's elapsed match time it replays the plan to that time
// (SafeZoneTimeline, the function the match relay computes zone damage from) instead, for good. Phase centres come from the match key, so every client of a match sees the same circles, and a
// local shrink ends on its target exactly, so both clocks agree at every phase boundary.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "match/SafeZonePlan.h"
#include "match/SafeZoneTimeline.h"

namespace Zor::BattleRoyale {

class SafeZoneController : public engine::Behaviour {
  ZOR_COMPONENT(SafeZoneController)
 public:
  /// Waiting, Shrinking or Complete (the timeline's states).
  using PhaseState = SafeZoneTimeline::PhaseState;

  /// Smallest radius a phase shrinks to.
  static constexpr float kMinimumRadius = SafeZoneTimeline::kMinimumRadius;

  /// Sets the plan; a non-null `visual` replaces the zone visual; an active controller restarts from phase 0.
  void ConfigurePlan(std::shared_ptr<SafeZonePlan> value, engine::Transform* visual);
  /// Switches to the relay's clock for good and replays the plan to `elapsedSeconds` (negative counts as 0).
  void ApplyAuthoritativeElapsed(float elapsedSeconds);
  /// True when the point lies within the circle on the horizontal plane (the boundary counts as inside).
  bool IsInside(const engine::Vector3& worldPosition) const;
  /// 0 inside, else CurrentDamagePerSecond.
  float OutsideDamagePerSecond(const engine::Vector3& worldPosition) const;
  /// The centre of the next phase, from the match key (single precision, in this exact order of operations).
  engine::Vector3 PickNextCenter(const engine::Vector3& current, float currentRadius, float nextRadius,
                                 float shiftFactor, int phaseIndex) const;

  const engine::Vector3& Center() const { return center_; }
  float CurrentRadius() const { return currentRadius_; }
  const engine::Vector3& TargetCenter() const { return targetCenter_; }
  float TargetRadius() const { return targetRadius_; }
  /// -1 before the first phase; the number of phases once Complete.
  int PhaseIndex() const { return phaseIndex_; }
  PhaseState State() const { return state_; }
  float StateTimeRemaining() const { return stateTimeRemaining_; }
  float CurrentDamagePerSecond() const { return currentDamagePerSecond_; }
  bool IsInitialized() const { return initialized_; }
  bool UsesAuthoritativeClock() const { return authoritativeClock_; }
  const std::shared_ptr<SafeZonePlan>& Plan() const { return plan; }

  /// After every move of the circle: the current radius.
  engine::Event<float> RadiusChanged;
  /// After every move of the circle and every new phase.
  engine::Event<> ZoneChanged;
  /// Every change of phase or state: (phase index, state, seconds of that state).
  engine::Event<int, PhaseState, float> PhaseChanged;

  void OnEnable() override;
  void Update() override;

  // Authored values.
  engine::Ref<engine::Transform> zoneVisual;  ///< optional disc placed at the centre and scaled to the diameter
  std::shared_ptr<SafeZonePlan> plan;
  float playableHalfExtent = 200.0f;  ///< half the side of the square play area round the world origin

  ZOR_FIELDS(zoneVisual, plan, playableHalfExtent)

 private:
  void TryInitialize(bool force);
  void StartNextPhase();
  void BeginShrink();
  void ApplyTransformAndNotify();
  void RefreshVisual();
  void SetAuthoritativeState(int index, PhaseState state, const engine::Vector3& center, float radius,
                             const engine::Vector3& target, float targetRadius, float remaining, float damage);

  engine::Vector3 center_;
  float currentRadius_ = 0.0f;
  engine::Vector3 targetCenter_;
  float targetRadius_ = 0.0f;
  int phaseIndex_ = -1;
  PhaseState state_ = PhaseState::Waiting;
  float stateTimeRemaining_ = 0.0f;
  float currentDamagePerSecond_ = 0.0f;

  engine::Vector3 phaseStartCenter_;
  float phaseStartRadius_ = 0.0f;
  float stateDuration_ = 0.0f;
  bool initialized_ = false;
  bool authoritativeClock_ = false;
  engine::Vector3 initialCenter_;
};

}  // namespace Zor::BattleRoyale
