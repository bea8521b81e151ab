#pragma once
// NetworkPlayerSnapshot ("snapshot" out and in, "bot_snapshot" out, and each entry of a "snapshot_batch"): the state
// of one player or relayed bot.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkPlayerSnapshot {
  std::string playerId;        ///< the signed-in user id, or "bot:" and a number of at least three digits
  std::string matchId;         ///< the match room's id
  engine::Vector3 position;    ///< world position of the character's root, m
  engine::Quaternion rotation; ///< world rotation of the character's root
  engine::Vector3 velocity;    ///< m/s (the local player's capped at 80)
  int stance = 0;              ///< a PlayerStance value: Stand 0, Crouch 1, Prone 2
  bool aiming = false;         ///< the active weapon is aimed down its sights
  int actionFlags = 0;         ///< NetworkActionFlags bits
  float health = 0.0f;         ///< current health (100 when the sender has no vitals)
  float armor = 0.0f;          ///< current armour (0 when the sender has no vitals)
  bool alive = false;          ///< the player is alive
  int dropState = 0;           ///< a NetworkDropState value
  double sentAt = 0.0;         ///< UTC seconds of sending
  ZOR_RECORD(playerId, matchId, position, rotation, velocity, stance, aiming, actionFlags, health, armor, alive,
             dropState, sentAt)
};

}  // namespace Zor::Networking
