/*
 * Plain value record without logic: numbers start at 0 and flags at false, so an unfilled record
 * reads as not alive and not connected. ZOR_RECORD repeats the fields in declaration order and
 * must be kept in step with them.
 */
#pragma once
// NetworkServerCombatPlayer: one player inside a "combat_state" of the trial ruleset.
#include <string>

#include "engine/core/FieldMacros.h"
#include "engine/math/Vector3.h"

namespace Zor::Networking {

struct NetworkServerCombatPlayer {
  std::string playerId;
  engine::Vector3 position;
  float health = 0.0f;
  int ammo = 0;
  int reserve = 0;
  int moveSequence = 0;
  int fireSequence = 0;
  int reloadSequence = 0;
  int medkits = 0;
  int pickupSequence = 0;
  int healSequence = 0;
  bool reloading = false;
  bool alive = false;
  bool connected = false;
  bool healing = false;
  ZOR_RECORD(playerId, position, health, ammo, reserve, moveSequence, fireSequence, reloadSequence, medkits,
             pickupSequence, healSequence, reloading, alive, connected, healing)
};

}  // namespace Zor::Networking
