/*
 * Derives both speeds from how far the topmost node moved since the last frame, so they show
 * actual displacement whatever caused it. Update also copies the ground, drop and weapon states
 * into the animator.
 */
#include "presentation/characters/CharacterAnimationDriver.h"

#include "match/ParachuteController.h"
#include "player/PlayerInventory.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Presentation {

void CharacterAnimationDriver::Awake() {
  animator_ = GetComponent<engine::Animator>();
  if (!motor) motor = GetComponentInParent<Player::ThirdPersonMotor>(true);
  if (!controller) controller = GetComponentInParent<engine::CharacterController>(true);
  if (!inventory) inventory = GetComponentInParent<Inventory::PlayerInventory>(true);
  if (!parachute) parachute = GetComponentInParent<BattleRoyale::ParachuteController>(true);
  // Starts from the present position; otherwise the first frame would count the whole distance
  // from the origin as movement.
  previousPosition_ = transform()->root()->position();
}

void CharacterAnimationDriver::Update() {
  if (!animator_) return;
  const float dt = engine::Time::deltaTime();
  const engine::Vector3 position = transform()->root()->position();
  const engine::Vector3 d = position - previousPosition_;
  previousPosition_ = position;
  const engine::Vector3 planar(d.x, 0.0f, d.z);
  // A frame of zero length reports zero speed instead of dividing by zero.
  animator_->SetFloat("Speed", dt > 0.0f ? planar.magnitude() / dt : 0.0f, dampTime, dt);
  animator_->SetBool("Grounded", controller && controller->isGrounded());
  animator_->SetFloat("VerticalSpeed", dt > 0.0f ? d.y / dt : 0.0f);
  // IsActive gates both flags, so outside a drop neither is set, and during one exactly one is.
  animator_->SetBool("Parachute", parachute && parachute->IsActive() && parachute->IsOpen());
  animator_->SetBool("Freefall", parachute && parachute->IsActive() && !parachute->IsOpen());
  animator_->SetBool("Armed", inventory && inventory->ActiveWeapon());
}

}  // namespace Zor::Presentation
