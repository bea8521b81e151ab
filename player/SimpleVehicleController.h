#pragma once
// Zor::Vehicles::SimpleVehicleController: the driving model of one vehicle. A single rigid body (no wheels) is pushed
// by throttle as a mass-independent acceleration, turned about its own up axis by steering, held on course by
// lateral grip and pressed down by speed-dependent downforce; the horizontal speed is capped. The vehicle is driven
// only while a driver is present; without one it coasts, slowed by the normal damping and the physics. The driving
// step runs in each physics step (FixedUpdate); input is set by the local vehicle input, the authored-map controller
// and match networking.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"

namespace Zor::Vehicles {

class SimpleVehicleController : public engine::Behaviour {
  ZOR_COMPONENT(SimpleVehicleController)
  ZOR_REQUIRE(engine::Rigidbody)

 public:
  /// Whether a driver is present (the vehicle is driven only then).
  bool DriverPresent() const { return driverPresent_; }
  /// Length of the body's velocity; 0 without a body.
  float Speed() const;
  /// The body's velocity along the vehicle's forward axis; 0 without a body.
  float ForwardSpeed() const;
  /// Sets the driver flag; when absent, throttle and steering become 0 and the brake is released.
  void SetDriverPresent(bool present);
  /// Throttle and steering clamped to [-1, 1] (a non-finite value counts as 0); brake stored.
  void SetInput(float throttleInput, float steeringInput, bool brake);
  float Throttle() const { return throttle_; }
  float Steering() const { return steering_; }
  bool Braking() const { return braking_; }

  // Tuning (authored values are clamped to the ranges noted before use).
  float acceleration = 20.0f;        ///< m/s^2 forward drive at full throttle (at least 1)
  float reverseAcceleration = 13.0f; ///< m/s^2 reverse drive at full throttle (at least 1)
  float maxSpeed = 31.0f;            ///< m/s forward cap (at least 1)
  float maxReverseSpeed = 11.0f;     ///< m/s reverse cap (at least 1)
  float lowSpeedSteering = 92.0f;    ///< degrees/s at full steering near standstill (at least 1)
  float highSpeedSteering = 36.0f;   ///< degrees/s at full steering at maxSpeed (at least 1)
  float lateralGrip = 6.5f;          ///< 1/s, how strongly sideways sliding is removed (0 to 20)
  float downforce = 0.28f;           ///< 1/s, downward acceleration per m/s of speed (0 to 2)
  float normalDamping = 0.14f;       ///< linear damping when not braking (0 to 2)
  float brakeDamping = 3.8f;         ///< linear damping while braking (0 to 10)
  engine::Ref<engine::Rigidbody> body;  ///< the body on the same object

  /// Vehicle setup: takes the body and sets its damping, interpolation and speculative collision detection.
  void Awake() override;
  /// The driving step.
  void FixedUpdate() override;

  ZOR_FIELDS(acceleration, reverseAcceleration, maxSpeed, maxReverseSpeed, lowSpeedSteering, highSpeedSteering,
             lateralGrip, downforce, normalDamping, brakeDamping, body, throttle_, steering_, braking_, driverPresent_)

 private:
  float throttle_ = 0.0f;
  float steering_ = 0.0f;
  bool braking_ = false;
  bool driverPresent_ = false;
};

}  // namespace Zor::Vehicles
