#pragma once
// Zor::Presentation::PlayerTeleport: moves a player's body without its character controller fighting the move: the
// controller is switched off for the move and back to its previous state after; a rigid body's velocity is zeroed
// on request.
#include "engine/math/Vector3.h"

namespace engine {
class Transform;
}

namespace Zor::Presentation {

class PlayerTeleport {
 public:
  /// Places `body` at `position` (non-finite positions are refused).
  static void MoveTo(engine::Transform& body, const engine::Vector3& position, bool zeroVelocity = false);

  PlayerTeleport() = delete;
};

}  // namespace Zor::Presentation
