#pragma once
// Zor::Player::PlayerStance: how a player character holds itself, which sets its capsule height and speed.

namespace Zor::Player {

enum class PlayerStance {
  Stand = 0,   ///< full height; walking, sprinting, jumping and vaulting
  Crouch = 1,  ///< crouched capsule height, crouch speed
  Prone = 2    ///< prone capsule height, prone speed; a downed player is always prone
};

}  // namespace Zor::Player
