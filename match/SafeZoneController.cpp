/*
 * Moves one circle through the phases of a plan, driven by either of two clocks. On the local
 * clock, Update counts a state down and hands over to BeginShrink or StartNextPhase, which set up
 * the next one. On the relay's clock, Update does nothing and each ApplyAuthoritativeElapsed
 * overwrites the same fields with a freshly evaluated state. The inside and damage queries read
 * those fields and need not know which clock is running.
 */
#include "match/SafeZoneController.h"

#include <string>

#include "engine/math/Mathf.h"
#include "match/MatchSeeding.h"

namespace Zor::BattleRoyale {

namespace {

engine::Vector3 Flat(const engine::Vector3& v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void SafeZoneController::ConfigurePlan(std::shared_ptr<SafeZonePlan> value, engine::Transform* visual) {
  plan = std::move(value);
  if (visual) zoneVisual = visual;
  // An inactive controller just stores the plan; its first OnEnable then starts it.
  if (isActiveAndEnabled()) TryInitialize(true);
}

void SafeZoneController::OnEnable() { TryInitialize(false); }

void SafeZoneController::TryInitialize(bool force) {
  if (!plan) return;
  if (initialized_ && !force) return;
  initialized_ = true;
  phaseIndex_ = -1;
  state_ = PhaseState::Waiting;
  // Kept apart from center_, because each replay is evaluated from the starting point and not from
  // where the circle has got to. The height is dropped.
  initialCenter_ = Flat(transform()->position());
  center_ = initialCenter_;
  targetCenter_ = initialCenter_;
  currentRadius_ = plan->initialRadius;
  targetRadius_ = plan->initialRadius;
  RefreshVisual();
  // Under the relay's clock the index stays at -1 until the next ApplyAuthoritativeElapsed fills
  // in the phase.
  if (!authoritativeClock_) StartNextPhase();
}

engine::Vector3 SafeZoneController::PickNextCenter(const engine::Vector3& current, float currentRadius,
                                                   float nextRadius, float shiftFactor, int phaseIndex) const {
  // The match key is read on each call, so on the local clock a key that arrives late affects only
  // phases that have not started.
  return SafeZoneTimeline::PickNextCenter(MatchSeeding::MatchKey(), current, currentRadius, nextRadius, shiftFactor,
                                          phaseIndex, playableHalfExtent);
}

void SafeZoneController::StartNextPhase() {
  // Advancing first turns the initial -1 into phase 0, and leaves the index equal to the number of
  // phases at the end.
  ++phaseIndex_;
  if (!plan || phaseIndex_ >= static_cast<int>(plan->phases.size())) {
    // The damage is left alone here, so the last phase's rate goes on applying outside the final
    // circle.
    state_ = PhaseState::Complete;
    stateTimeRemaining_ = 0.0f;
    PhaseChanged.Raise(phaseIndex_, PhaseState::Complete, 0.0f);
    return;
  }
  const auto& p = plan->phases[static_cast<std::size_t>(phaseIndex_)];
  phaseStartCenter_ = center_;
  phaseStartRadius_ = currentRadius_;
  // The target is settled at the start of the wait, from the circle as it stands. The radius comes
  // first because the choice of centre depends on it.
  targetRadius_ = SafeZoneTimeline::NextRadius(currentRadius_, p.radiusFactor);
  targetCenter_ = PickNextCenter(center_, currentRadius_, targetRadius_, p.centerShiftFactor, phaseIndex_);
  state_ = PhaseState::Waiting;
  stateDuration_ = engine::Mathf::Max(0.0f, p.waitSeconds);
  stateTimeRemaining_ = stateDuration_;
  currentDamagePerSecond_ = p.damagePerSecond;
  PhaseChanged.Raise(phaseIndex_, PhaseState::Waiting, stateDuration_);
  ZoneChanged.Raise();
}

void SafeZoneController::BeginShrink() {
  phaseStartCenter_ = center_;
  phaseStartRadius_ = currentRadius_;
  state_ = PhaseState::Shrinking;
  const auto& p = plan->phases[static_cast<std::size_t>(phaseIndex_)];
  // At least one second, which keeps the division in Update away from zero.
  stateDuration_ = engine::Mathf::Max(1.0f, p.shrinkSeconds);
  stateTimeRemaining_ = stateDuration_;
  PhaseChanged.Raise(phaseIndex_, PhaseState::Shrinking, stateDuration_);
}

void SafeZoneController::Update() {
  if (authoritativeClock_ || !initialized_ || !plan || state_ == PhaseState::Complete) return;
  // At most one change of state happens per call, so even a wait of 0 seconds lasts until the next
  // Update.
  stateTimeRemaining_ = engine::Mathf::Max(0.0f, stateTimeRemaining_ - engine::Time::deltaTime());
  if (state_ == PhaseState::Shrinking && stateDuration_ > 0.0f) {
    // With 35 of 70 seconds left, t is 0.5.
    const float t = engine::Mathf::Clamp01(1.0f - stateTimeRemaining_ / stateDuration_);
    const float s = SafeZoneTimeline::Smooth(t);
    center_ = phaseStartCenter_ + (targetCenter_ - phaseStartCenter_) * s;
    currentRadius_ = phaseStartRadius_ + (targetRadius_ - phaseStartRadius_) * s;
    ApplyTransformAndNotify();
  }
  if (stateTimeRemaining_ > 0.0f) return;
  if (state_ == PhaseState::Waiting) {
    BeginShrink();
  } else if (state_ == PhaseState::Shrinking) {
    // Sets the exact target in place of the interpolated value, since StartNextPhase derives the
    // next circle from these fields and a rounding error would carry on.
    center_ = targetCenter_;
    currentRadius_ = targetRadius_;
    ApplyTransformAndNotify();
    StartNextPhase();
  }
}

void SafeZoneController::ApplyAuthoritativeElapsed(float elapsedSeconds) {
  if (!plan) return;
  // Must come before the clock is switched: it records initialCenter_, which the evaluation below
  // needs.
  if (!initialized_) TryInitialize(false);
  authoritativeClock_ = true;

  const SafeZoneTimeline::State zone = SafeZoneTimeline::Evaluate(*plan, MatchSeeding::MatchKey(), initialCenter_,
                                                                  playableHalfExtent, elapsedSeconds);
  if (zone.state != PhaseState::Complete) {
    SetAuthoritativeState(zone.phaseIndex, zone.state, zone.center, zone.radius, zone.targetCenter, zone.targetRadius,
                          zone.remaining, zone.damagePerSecond);
    return;
  }
  // Completion is written directly and raises no PhaseChanged; the target becomes the circle
  // itself.
  phaseIndex_ = zone.phaseIndex;
  state_ = PhaseState::Complete;
  stateTimeRemaining_ = 0.0f;
  center_ = zone.center;
  targetCenter_ = zone.center;
  currentRadius_ = zone.radius;
  targetRadius_ = zone.radius;
  currentDamagePerSecond_ = zone.damagePerSecond;
  ApplyTransformAndNotify();
}

void SafeZoneController::SetAuthoritativeState(int index, PhaseState state, const engine::Vector3& center, float radius,
                                               const engine::Vector3& target, float targetRadius, float remaining,
                                               float damage) {
  // Compared before the fields are overwritten, as afterwards no difference would be left to see.
  const bool changed = index != phaseIndex_ || state != state_;
  phaseIndex_ = index;
  state_ = state;
  center_ = center;
  currentRadius_ = radius;
  targetCenter_ = target;
  targetRadius_ = targetRadius;
  stateTimeRemaining_ = engine::Mathf::Max(0.0f, remaining);
  currentDamagePerSecond_ = damage;
  ApplyTransformAndNotify();
  // The seconds passed here are those remaining, so joining halfway through a 70-second shrink
  // reports 35.
  if (changed) PhaseChanged.Raise(phaseIndex_, state_, stateTimeRemaining_);
}

// The object and its visual are moved before the events go out, so listeners find them in place.
void SafeZoneController::ApplyTransformAndNotify() {
  transform()->SetPosition(center_);
  RefreshVisual();
  RadiusChanged.Raise(currentRadius_);
  ZoneChanged.Raise();
}

void SafeZoneController::RefreshVisual() {
  engine::Transform* visual = zoneVisual.get();
  if (!visual) return;
  visual->SetPosition(center_);
  const float diameter = 2.0f * currentRadius_;
  // The visual keeps its own height scale; only its width and depth follow the circle.
  visual->SetLocalScale({diameter, visual->localScale().y, diameter});
}

bool SafeZoneController::IsInside(const engine::Vector3& worldPosition) const {
  return SafeZoneTimeline::IsInside(center_, currentRadius_, worldPosition);
}

float SafeZoneController::OutsideDamagePerSecond(const engine::Vector3& worldPosition) const {
  return IsInside(worldPosition) ? 0.0f : currentDamagePerSecond_;
}

}  // namespace Zor::BattleRoyale
