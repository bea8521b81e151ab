#include "match/SafeZoneController.h"

#include <string>

#include "engine/math/Mathf.h"
#include "match/MatchSeeding.h"

namespace Zor::BattleRoyale {

namespace {

/// 3t^2 - 2t^3 written as t * (3t) - t * (t * 2t), clamped to [0, 1].
float Smooth(float t) {
  float s = t * (3.0f * t) - t * (t * (2.0f * t));
  return engine::Mathf::Clamp01(s);
}

float NextRadius(float radius, float radiusFactor) {
  return engine::Mathf::Max(SafeZoneController::kMinimumRadius,
                            engine::Mathf::Clamp(radiusFactor, 0.05f, 1.0f) * radius);
}

engine::Vector3 Flat(const engine::Vector3& v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void SafeZoneController::ConfigurePlan(std::shared_ptr<SafeZonePlan> value, engine::Transform* visual) {
  plan = std::move(value);
  if (visual) zoneVisual = visual;
  if (isActiveAndEnabled()) TryInitialize(true);
}

void SafeZoneController::OnEnable() { TryInitialize(false); }

void SafeZoneController::TryInitialize(bool force) {
  if (!plan) return;
  if (initialized_ && !force) return;
  initialized_ = true;
  phaseIndex_ = -1;
  state_ = PhaseState::Waiting;
  initialCenter_ = Flat(transform()->position());
  center_ = initialCenter_;
  targetCenter_ = initialCenter_;
  currentRadius_ = plan->initialRadius;
  targetRadius_ = plan->initialRadius;
  RefreshVisual();
  if (!authoritativeClock_) StartNextPhase();
}

engine::Vector3 SafeZoneController::PickNextCenter(const engine::Vector3& current, float currentRadius,
                                                   float nextRadius, float shiftFactor, int phaseIndex) const {
  const std::string prefix = MatchSeeding::MatchKey() + ":zone:" + std::to_string(phaseIndex);
  const float a = MatchSeeding::Hash01(prefix + ":a");
  const float d = MatchSeeding::Hash01(prefix + ":d");
  const float angle = (a * 3.1415927f) * 2.0f;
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

void SafeZoneController::StartNextPhase() {
  ++phaseIndex_;
  if (!plan || phaseIndex_ >= static_cast<int>(plan->phases.size())) {
    state_ = PhaseState::Complete;
    stateTimeRemaining_ = 0.0f;
    PhaseChanged.Raise(phaseIndex_, PhaseState::Complete, 0.0f);
    return;
  }
  const auto& p = plan->phases[static_cast<std::size_t>(phaseIndex_)];
  phaseStartCenter_ = center_;
  phaseStartRadius_ = currentRadius_;
  targetRadius_ = NextRadius(currentRadius_, p.radiusFactor);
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
  stateDuration_ = engine::Mathf::Max(1.0f, p.shrinkSeconds);
  stateTimeRemaining_ = stateDuration_;
  PhaseChanged.Raise(phaseIndex_, PhaseState::Shrinking, stateDuration_);
}

void SafeZoneController::Update() {
  if (authoritativeClock_ || !initialized_ || !plan || state_ == PhaseState::Complete) return;
  stateTimeRemaining_ = engine::Mathf::Max(0.0f, stateTimeRemaining_ - engine::Time::deltaTime());
  if (state_ == PhaseState::Shrinking && stateDuration_ > 0.0f) {
    const float t = engine::Mathf::Clamp01(1.0f - stateTimeRemaining_ / stateDuration_);
    const float s = Smooth(t);
    center_ = phaseStartCenter_ + (targetCenter_ - phaseStartCenter_) * s;
    currentRadius_ = phaseStartRadius_ + (targetRadius_ - phaseStartRadius_) * s;
    ApplyTransformAndNotify();
  }
  if (stateTimeRemaining_ > 0.0f) return;
  if (state_ == PhaseState::Waiting) {
    BeginShrink();
  } else if (state_ == PhaseState::Shrinking) {
    center_ = targetCenter_;
    currentRadius_ = targetRadius_;
    ApplyTransformAndNotify();
    StartNextPhase();
  }
}

void SafeZoneController::ApplyAuthoritativeElapsed(float elapsedSeconds) {
  if (!plan) return;
  if (!initialized_) TryInitialize(false);
  authoritativeClock_ = true;

  engine::Vector3 center = initialCenter_;
  float radius = plan->initialRadius;
  float b = engine::Mathf::Max(0.0f, elapsedSeconds);
  const int count = static_cast<int>(plan->phases.size());
  for (int i = 0; i < count; ++i) {
    const auto& p = plan->phases[static_cast<std::size_t>(i)];
    const float nextRadius = NextRadius(radius, p.radiusFactor);
    const engine::Vector3 nextCenter = PickNextCenter(center, radius, nextRadius, p.centerShiftFactor, i);
    const float wait = engine::Mathf::Max(0.0f, p.waitSeconds);
    const float shrink = engine::Mathf::Max(1.0f, p.shrinkSeconds);
    if (b < wait) {
      SetAuthoritativeState(i, PhaseState::Waiting, center, radius, nextCenter, nextRadius, wait - b,
                            p.damagePerSecond);
      return;
    }
    const float e = b - wait;
    if (e < shrink) {
      const float s = Smooth(engine::Mathf::Clamp01(e / shrink));
      const engine::Vector3 c = center + (nextCenter - center) * s;
      const float r = radius + (nextRadius - radius) * s;
      SetAuthoritativeState(i, PhaseState::Shrinking, c, r, nextCenter, nextRadius, shrink - e, p.damagePerSecond);
      return;
    }
    b = e - shrink;
    center = nextCenter;
    radius = nextRadius;
  }

  phaseIndex_ = count;
  state_ = PhaseState::Complete;
  stateTimeRemaining_ = 0.0f;
  center_ = center;
  targetCenter_ = center;
  currentRadius_ = radius;
  targetRadius_ = radius;
  currentDamagePerSecond_ = count > 0 ? plan->phases.back().damagePerSecond : 0.0f;
  ApplyTransformAndNotify();
}

void SafeZoneController::SetAuthoritativeState(int index, PhaseState state, const engine::Vector3& center, float radius,
                                               const engine::Vector3& target, float targetRadius, float remaining,
                                               float damage) {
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
  if (changed) PhaseChanged.Raise(phaseIndex_, state_, stateTimeRemaining_);
}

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
  visual->SetLocalScale({diameter, visual->localScale().y, diameter});
}

bool SafeZoneController::IsInside(const engine::Vector3& worldPosition) const {
  const float dx = worldPosition.x - center_.x;
  const float dz = worldPosition.z - center_.z;
  return dx * dx + dz * dz <= currentRadius_ * currentRadius_;
}

float SafeZoneController::OutsideDamagePerSecond(const engine::Vector3& worldPosition) const {
  return IsInside(worldPosition) ? 0.0f : currentDamagePerSecond_;
}

}  // namespace Zor::BattleRoyale
