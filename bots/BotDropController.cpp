/*
 * Takes a bot from its plane seat to the ground as a sequence of phases that Update reads afresh
 * each frame from the seat and the parachute: aboard, under the chute, or down. Start must run
 * first, since it picks the landing point and holds the brain and motor off. The landing point is
 * drawn from a hash of the match and the object, so the same pair gives the same point. Landing
 * hands control to the brain and motor and ends the updates here.
 */
#include "bots/BotDropController.h"

#include <string>

#include "bots/BotBrain.h"
#include "bots/BotMotor.h"
#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/physics/Physics.h"
#include "match/DropPlanePassenger.h"
#include "match/MatchSeeding.h"
#include "match/ParachuteController.h"
#include "match/SeededRandom.h"

namespace Zor::Bots {

namespace {

/// π as the single-precision value the landing angle is computed with.
constexpr float kPi = 3.1415927f;

}  // namespace

std::int32_t BotDropController::StableHash(std::string_view value) {
  return BattleRoyale::MatchSeeding::StableHash(value, kHashStart);
}

bool BotDropController::PickLandingPoint(std::int32_t seed, const std::vector<engine::Ref<engine::Transform>>& targets,
                                         engine::Vector3& point) {
  if (targets.empty()) return false;
  // The draws must keep their order of index, angle, radius: each advances the generator, so
  // swapping two moves the landing point of every seed.
  BattleRoyale::SeededRandom random(seed);
  const engine::Transform* chosen = targets[static_cast<std::size_t>(random.NextBelow(static_cast<std::int32_t>(targets.size())))].get();
  if (!chosen) return false;
  const double a = random.NextUnit();
  const double b = random.NextUnit();
  const auto angle = static_cast<float>(a * static_cast<double>(kPi) * 2.0);
  // A draw of 0.5 gives 0.5 * 33 + 12 = 28.5 m; the offset is level, so the point keeps the height
  // of its target.
  const float radius = static_cast<float>(b) * kScatterSpan + kMinimumScatter;
  point = chosen->position() + engine::Vector3(engine::Mathf::Cos(angle) * radius, 0.0f, engine::Mathf::Sin(angle) * radius);
  return true;
}

void BotDropController::Awake() {
  if (!passenger) passenger = GetComponent<BattleRoyale::DropPlanePassenger>();
  if (!parachute) parachute = GetComponent<BattleRoyale::ParachuteController>();
  if (!motor) motor = GetComponent<BotMotor>();
  if (!brain) brain = GetComponent<BotBrain>();
}

void BotDropController::Start() {
  ChooseTarget();
  SetHeldComponentsEnabled(false);
}

void BotDropController::SetHeldComponentsEnabled(bool enabled) {
  if (motor) motor->SetEnabled(enabled);
  if (brain) brain->SetEnabled(enabled);
}

void BotDropController::ChooseTarget() {
  if (!dropTargets.empty()) {
    // The instance id lets bots of one match pick apart from each other, and the match key changes
    // the picks between matches.
    const std::string key = BattleRoyale::MatchSeeding::MatchKey() + ":botdrop:" +
                            std::to_string(gameObject()->GetInstanceID());
    // A missing entry chooses nothing: the next frame tries again (with the same result).
    if (!PickLandingPoint(StableHash(key), dropTargets, target)) return;
  } else {
    target = transform()->position() + transform()->forward() * kDefaultDropDistance;
  }
  targetChosen = true;
}

void BotDropController::Update() {
  if (landed) return;
  if (!targetChosen) ChooseTarget();
  const engine::Vector3 here = transform()->position();
  BattleRoyale::DropPlanePassenger* seat = passenger.get();
  BattleRoyale::ParachuteController* chute = parachute.get();
  if (seat && seat->IsAboard()) {
    const float dx = target.x - here.x;
    const float dz = target.z - here.z;
    // Squares are compared to spare the root: the default 170 m means 28900. The chute is looked
    // at from the next frame on.
    if (dx * dx + dz * dz <= jumpTriggerDistance * jumpTriggerDistance) seat->Jump();
    return;
  }
  if (chute && chute->IsActive()) {
    const engine::Vector3 t(target.x - here.x, 0.0f, target.z - here.z);
    engine::Vector2 steer = engine::Vector2::zero();
    // Within 1 m the steering stays zero, so the bot does not swing about over its target.
    if (t.sqrMagnitude() > 1.0f) {
      const engine::Vector3 d = t.normalized();
      // Steering is relative to the bot: x is the share to its right, y the share ahead. A target
      // straight to the right gives (1, 0).
      steer = engine::Vector2(engine::Vector3::Dot(d, transform()->right()), engine::Vector3::Dot(d, transform()->forward()));
    }
    chute->SetSteer(steer);
    // The ray is only as long as the opening height, so a hit by itself means that the ground is
    // near enough.
    if (!chute->IsOpen() && engine::Physics::Raycast(here, engine::Vector3::down(), parachuteOpenHeight, groundMask,
                                                     engine::QueryTriggerInteraction::Ignore)) {
      chute->OpenParachute();
    }
    return;
  }
  // An inactive chute alone proves nothing, as a bot that has not boarded yet has one too; only a
  // jump before it means a landing.
  if (seat && seat->HasJumped()) FinishLanding();
}

void BotDropController::FinishLanding() {
  if (landed) return;
  landed = true;
  SetHeldComponentsEnabled(true);
  SetEnabled(false);
}

}  // namespace Zor::Bots
