#pragma once
// Zor::World::LightweightDoor: a hinged door that turns about its own up axis between the closed rotation it was
// created with and an open rotation. The context interaction toggles it; the turn runs in the door's per-frame step.
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace Zor::World {

class LightweightDoor : public engine::Behaviour {
  ZOR_COMPONENT(LightweightDoor)

 public:
  /// Flips the target state; the door turns towards it from wherever it is, also in the middle of a turn.
  void Toggle() { open_ = !open_; }
  /// The state the door is moving towards (not whether the turn has finished).
  bool IsOpen() const { return open_; }
  /// The local rotation found at creation.
  engine::Quaternion closedRotation() const { return closedRotation_; }
  /// The closed rotation followed by a turn of `openAngle` degrees about the local up axis.
  engine::Quaternion openRotation() const { return openRotation_; }

  // Authored tuning.
  float openAngle = 95.0f;  ///< degrees from the closed to the open rotation, about the door's own up axis
  float speed = 260.0f;     ///< turning speed, degrees per second of game time
  bool startsOpen = false;  ///< initial state; a door that starts open is put at its open rotation at once

  void Awake() override;
  void Update() override;

  ZOR_FIELDS(openAngle, speed, startsOpen)

 private:
  engine::Quaternion closedRotation_;
  engine::Quaternion openRotation_;
  bool open_ = false;
};

}  // namespace Zor::World
