/*
 * Turns a stored destination into movement, turning and animation, frame by frame. SetDestination
 * and Stop only change state; Update does the work, and clears the destination itself on arrival.
 * Gravity and the animator are served with or without a destination.
 */
#include "bots/BotMotor.h"

#include "bots/BotNavigationGrid.h"
#include "engine/math/Quaternion.h"

namespace Zor::Bots {

int BotMotor::SpeedHash() {
  static const int hash = engine::Animator::StringToHash(kSpeedParameter);
  return hash;
}

void BotMotor::SetDestination(const engine::Vector3& worldPoint, bool run) {
  destination = worldPoint;
  sprint = run;
  hasDestination = true;
}

void BotMotor::Awake() {
  if (!controller) controller = GetComponent<engine::CharacterController>();
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
}

void BotMotor::Update() {
  const float dt = engine::Time::deltaTime();
  engine::Transform* self = transform();
  engine::Vector3 dir = engine::Vector3::zero();
  if (hasDestination) {
    const engine::Vector3 here = self->position();
    const engine::Vector3 t(destination.x - here.x, 0.0f, destination.z - here.z);
    if (t.sqrMagnitude() <= arriveDistance * arriveDistance) {
      hasDestination = false;
    } else {
      // Height is left out, so the direction is level. Movement follows it at once while the body
      // is still turning: at 60 frames a second each frame closes 10 / 60, about a sixth, of the
      // angle.
      dir = t.normalized();
      self->SetRotation(engine::Quaternion::Slerp(
          self->rotation(), engine::Quaternion::LookRotation(dir, engine::Vector3::up()), rotationSharpness * dt));
    }
  }

  if (!controller) controller = GetComponent<engine::CharacterController>();
  if (controller) {
    // Without this reset, fall speed would pile up while standing. Upward speed is left alone.
    if (controller->isGrounded() && verticalVelocity < 0.0f) verticalVelocity = kGroundedVerticalVelocity;
    verticalVelocity -= gravity * dt;
    const float speed = sprint ? sprintSpeed : moveSpeed;
    controller->Move((dir * speed + engine::Vector3::up() * verticalVelocity) * dt);
  }

  if (animator) {
    const float wanted = dir.sqrMagnitude() > 0.001f ? (sprint ? kRunAnimationSpeed : kWalkAnimationSpeed) : 0.0f;
    animator->SetFloat(kSpeedParameter, wanted, kSpeedDampTime, dt);
  }
}

}  // namespace Zor::Bots
