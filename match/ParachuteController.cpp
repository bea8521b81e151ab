/*
 * Runs a descent frame by frame by moving the transform itself, with the character controller
 * switched off. BeginDrop arms the state and the timers; each Update then probes the ground, opens
 * the canopy if due, moves, and checks for a landing. Touchdown, forced landing and recovery all
 * end in CompleteLanding, which hands control back to the character controller and raises Landed.
 * ResetToGrounded leaves the descent without that event.
 */
#include "match/ParachuteController.h"

#include <string>

#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/text/Format.h"

namespace Zor::BattleRoyale {

namespace {

std::string PositionText(const engine::Vector3& p) {
  return "(" + engine::FormatFixed(p.x, 2) + ", " + engine::FormatFixed(p.y, 2) + ", " + engine::FormatFixed(p.z, 2) +
         ")";
}

}  // namespace

void ParachuteController::FindController() {
  // An authored reference wins; the lookup only fills an empty one.
  if (!controller) controller = GetComponent<engine::CharacterController>();
}

void ParachuteController::SetVisualShown(bool shown) {
  if (auto* visual = parachuteVisual.get()) visual->SetActive(shown);
}

void ParachuteController::BeginDrop() {
  FindController();
  active_ = true;
  opened_ = false;
  steerInput_ = engine::Vector2::zero();
  dropStartedAt_ = engine::Time::unscaledTime();
  // Due at once, so the first moving Update already writes a state line.
  nextDebugAt_ = dropStartedAt_;
  SetVisualShown(false);
  // Update writes positions directly, so the controller must not be active during the fall.
  if (controller && controller->enabled()) controller->SetEnabled(false);
  const bool controllerEnabled = controller && controller->enabled();
  engine::Log::Info("QAM drop started at " + PositionText(transform()->position()) +
                    " controllerEnabled=" + engine::FormatBool(controllerEnabled));
}

void ParachuteController::OpenParachute() {
  if (!active_ || opened_) return;
  opened_ = true;
  SetVisualShown(true);
  engine::Log::Info("QAM_PARACHUTE_OPEN pos=" + PositionText(transform()->position()));
}

void ParachuteController::SetSteer(const engine::Vector2& input) {
  // Only longer input is normalized: (3, 4) becomes (0.6, 0.8), while (0.3, 0.4) stays and steers
  // at half speed.
  steerInput_ = input.sqrMagnitude() > 1.0f ? input.normalized() : input;
}

void ParachuteController::ResetToGrounded() {
  active_ = false;
  opened_ = false;
  steerInput_ = engine::Vector2::zero();
  SetVisualShown(false);
  FindController();
  if (controller) controller->SetEnabled(true);
}

void ParachuteController::ConfigureVisual(engine::GameObject* visual) {
  parachuteVisual = visual;
  if (visual) visual->SetActive(opened_ && active_);
}

// Writes point only when it returns true. The ray is 700 m long, and colliders of this object are
// skipped so that the jumper cannot land on itself.
bool ParachuteController::TryGroundFrom(const engine::Vector3& origin, engine::Vector3& point) const {
  const auto hits = engine::Physics::RaycastAll(origin, engine::Vector3::down(), 700.0f, groundMask,
                                                engine::QueryTriggerInteraction::Ignore);
  const engine::Transform* own = transform();
  for (const auto& hit : hits) {  // sorted by distance: the first acceptable hit is the nearest
    const engine::Collider* collider = hit.collider;
    if (!collider || collider->IsDestroyed()) continue;
    if (controller && collider == controller.get()) continue;
    if (collider->transform()->IsChildOf(own)) continue;
    point = hit.point;
    return true;
  }
  return false;
}

bool ParachuteController::TryGroundBelow(engine::Vector3& point) const {
  // Starting 0.35 m higher still finds a surface that lies level with or slightly above the
  // position.
  return TryGroundFrom(transform()->position() + engine::Vector3(0.0f, 0.35f, 0.0f), point);
}

void ParachuteController::Update() {
  if (!active_) {
    if (auto* visual = parachuteVisual.get(); visual && visual->activeSelf()) visual->SetActive(false);
    return;
  }
  const float now = engine::Time::unscaledTime();
  float dt = engine::Time::deltaTime();
  // With the time scale at 0 the scaled step vanishes, so the descent goes on with the unscaled
  // one.
  if (dt <= 0.0001f) dt = engine::Time::unscaledDeltaTime();
  if (dt <= 0.0001f) return;

  engine::Transform* own = transform();
  const engine::Vector3 position = own->position();
  engine::Vector3 ground;
  const bool hasGround = TryGroundBelow(ground);
  // Infinity keeps the height test below from opening the canopy when no ground is found; the
  // timer still can.
  const float height = hasGround ? engine::Mathf::Max(0.0f, position.y - ground.y) : engine::Mathf::Infinity;
  const float groundDistance = hasGround ? height : -1.0f;

  // Decided before the speed is chosen, so the opening frame already falls at canopy speed.
  if (!opened_ && (height <= autoOpenHeight || now - dropStartedAt_ >= kAutoOpenSeconds)) OpenParachute();
  const float fallSpeed = opened_ ? parachuteFallSpeed : freeFallSpeed;

  const engine::Vector3 steer = own->forward() * steerInput_.y + own->right() * steerInput_.x;
  engine::Vector3 next = position + steer * (dt * steerSpeed) + engine::Vector3::down() * (dt * fallSpeed);

  if (hasGround) {
    // With ground at 2.0 the floor is 2.12, and a step ending at 2.15 or lower snaps onto it.
    const float floor = ground.y + kFloorOffset;
    if (next.y <= floor + 0.03f) {
      own->SetPosition({next.x, floor, next.z});
      CompleteLanding();
      return;
    }
  } else if (next.y < kRecoveryHeight) {
    RecoverToIslandSurface();
    return;
  }
  own->SetPosition(next);

  if (now >= nextDebugAt_) {
    nextDebugAt_ = now + 2.0f;
    engine::Log::Info("QAM_DROP_STATE y=" + engine::FormatFixed(next.y, 2) +
                      " groundDist=" + engine::FormatFixed(groundDistance, 2) + " open=" + engine::FormatBool(opened_));
  }

  if (now - dropStartedAt_ > kForcedLandingSeconds) {
    engine::Vector3 point;
    // Probes again because the step above may have carried the jumper over different ground.
    if (TryGroundBelow(point)) {
      own->SetPosition(point + engine::Vector3(0.0f, kFloorOffset, 0.0f));
      CompleteLanding();
    } else {
      RecoverToIslandSurface();
    }
  }
}

void ParachuteController::CompleteLanding() {
  active_ = false;
  opened_ = false;
  steerInput_ = engine::Vector2::zero();
  SetVisualShown(false);
  FindController();
  if (controller) controller->SetEnabled(true);
  // Raised after the state is cleared and the controller enabled, so handlers see a finished
  // descent.
  Landed.Raise();
  engine::Log::Info("QAM landing complete at " + PositionText(transform()->position()));
}

void ParachuteController::RecoverToIslandSurface() {
  const engine::Vector3 position = transform()->position();
  engine::Vector3 point;
  // From y = 320 the ray reaches down to -380, finding surfaces above a jumper who fell past them.
  // Without a hit the fixed point near the origin is used.
  if (TryGroundFrom({position.x, 320.0f, position.z}, point)) {
    transform()->SetPosition(point + engine::Vector3(0.0f, kFloorOffset, 0.0f));
  } else {
    transform()->SetPosition({0.0f, 3.0f, 0.0f});
  }
  CompleteLanding();
  engine::Log::Warning("QAM drop recovery moved the player to a safe surface.");
}

}  // namespace Zor::BattleRoyale
