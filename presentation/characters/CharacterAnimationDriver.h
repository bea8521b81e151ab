#pragma once
// CharacterAnimationDriver: feeds an authored character's animator with its movement: "Speed" (planar speed of the
// hierarchy's topmost node, damped over dampTime), "VerticalSpeed", "Grounded" (the character controller's ground
// test), "Parachute" and "Freefall" (canopy open or not during a drop) and "Armed" (a weapon in hand). Only authored
// content places it. Scaled frame time.
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"
#include "match/ParachuteController.h"
#include "player/PlayerInventory.h"
#include "player/ThirdPersonMotor.h"

namespace Zor::Presentation {

class CharacterAnimationDriver : public engine::Behaviour {
  ZOR_COMPONENT(CharacterAnimationDriver)
  ZOR_REQUIRE(engine::Animator)
 public:
  void Awake() override;
  void Update() override;

  // Authored (each the first one on this object or above when not set).
  engine::Ref<Player::ThirdPersonMotor> motor;
  engine::Ref<engine::CharacterController> controller;
  engine::Ref<Inventory::PlayerInventory> inventory;
  engine::Ref<BattleRoyale::ParachuteController> parachute;
  float dampTime = 0.1f;  ///< seconds of the "Speed" damping
  ZOR_FIELDS(motor, controller, inventory, parachute, dampTime)

 private:
  engine::Ref<engine::Animator> animator_;
  engine::Vector3 previousPosition_;
};

}  // namespace Zor::Presentation
