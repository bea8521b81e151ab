#pragma once
// BotMotor: the modular bot's legs. It walks or runs the character controller in a straight line towards its
// destination (turning towards it), stops 1.4 m short of it horizontally, applies its own gravity, and sets the
// animator's "Speed" (1 running, 0.62 walking, 0 standing, damped over 0.12 s). Only authored bots carry it.
#include <string_view>

#include "bots/BotNavigationGrid.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/math/Vector3.h"
#include "engine/physics/CharacterController.h"

namespace Zor::Bots {

class BotMotor : public engine::Behaviour {
  ZOR_COMPONENT(BotMotor)
  ZOR_REQUIRE(engine::CharacterController)
 public:
  /// The animator's float parameter and its values, and the damping time, s.
  static constexpr std::string_view kSpeedParameter = "Speed";
  static constexpr float kRunAnimationSpeed = 1.0f;
  static constexpr float kWalkAnimationSpeed = 0.62f;
  static constexpr float kSpeedDampTime = 0.12f;
  /// Vertical speed a grounded bot keeps pressing into the ground with, m/s.
  static constexpr float kGroundedVerticalVelocity = -2.0f;
  /// Animator id of "Speed".
  static int SpeedHash();

  /// Walks (or runs) towards `worldPoint` from the next frame on.
  void SetDestination(const engine::Vector3& worldPoint, bool run);
  /// Drops the destination: the bot stands (gravity still applies).
  void Stop() { hasDestination = false; }
  bool HasDestination() const { return hasDestination; }
  const engine::Vector3& Destination() const { return destination; }
  bool IsRunning() const { return sprint; }

  void Awake() override;
  void Update() override;

  // Authored values.
  engine::Ref<BotNavigationGrid> navigationGrid;  ///< held for authored content; movement does not consult it
  float moveSpeed = 4.2f;                         ///< m/s walking
  float sprintSpeed = 6.2f;                       ///< m/s running
  float rotationSharpness = 10.0f;                ///< turning interpolation rate per second
  float gravity = 22.0f;                          ///< m/s² downwards
  float arriveDistance = 1.4f;                    ///< m horizontally that counts as arrived
  // Companions: the own controller and the first animator below the object (inactive ones included).
  engine::Ref<engine::CharacterController> controller;
  engine::Ref<engine::Animator> animator;

  ZOR_FIELDS(navigationGrid, moveSpeed, sprintSpeed, rotationSharpness, gravity, arriveDistance, controller, animator)

 private:
  engine::Vector3 destination = engine::Vector3::zero();
  bool hasDestination = false;
  bool sprint = false;
  float verticalVelocity = 0.0f;  ///< m/s
};

}  // namespace Zor::Bots
