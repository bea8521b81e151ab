#pragma once
// NetworkLootClaimEvent ("loot_claim" out, "loot_claimed" in): a request to take a pickup, a death crate or a shared
// chest, and the relay's decision on it, which reaches every client of the match.
#include <string>

#include "engine/core/FieldMacros.h"

namespace Zor::Networking {

struct NetworkLootClaimEvent {
  std::string playerId;    ///< out: the local user id; in: the player the decision is about
  std::string lootId;      ///< a pickup's loot id, "crate:" + crate id, or "chest-open:" + chest id
  bool accepted = false;   ///< out: always false; in: true when that player got the item
  double timestamp = 0.0;  ///< out: real time since start-up, in seconds
  ZOR_RECORD(playerId, lootId, accepted, timestamp)
};

}  // namespace Zor::Networking
